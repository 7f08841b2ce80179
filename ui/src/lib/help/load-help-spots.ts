// The help-spot catalogue compiled into the interface, indexed by id.
import catalogue from '../../authoring/help-spots.json';
import type { HelpSpotContent, HelpSpotRecord } from './types';

const records: HelpSpotRecord[] = (catalogue as { spots: HelpSpotRecord[] }).spots;
const byId = new Map(records.map((r) => [r.id, r]));

export function getHelpSpotRecords(): readonly HelpSpotRecord[] {
	return records;
}

export function getHelpSpotRecord(id: string): HelpSpotRecord | undefined {
	return byId.get(id);
}

export function getHelpSpotContent(id: string): HelpSpotContent {
	const record = byId.get(id);
	if (!record) throw new Error(`Unknown help spot: ${id}`);
	return record.content;
}
