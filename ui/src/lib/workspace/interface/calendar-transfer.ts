// Calendar values travel with files moved or copied into another Workspace Folder: read before
// the operation, written to the destination's Calendar property after it.
import type { PropertyValue } from '../model/workspace-fields';
import type { WorkspaceChannel } from '../model/workspace-types';
import { comparisonPath, leafName, pathWithin } from './cell-keys';

export interface TransferWorkspaceSummary {
	workspaceId: string;
	rootPath: string;
	status: string;
}

export type CalendarTransferChoice = 'cancel' | 'without' | 'create';

export interface CalendarTransferEnvironment {
	channel: WorkspaceChannel;
	/** Refreshes and answers the shell's Workspace Folder summaries. */
	refreshSummaries(): Promise<readonly TransferWorkspaceSummary[]>;
	/** Asks what to do when the destination has no Calendar; nothing answered counts as cancel. */
	choose(options: { title: string; message: string; buttons: { id: CalendarTransferChoice; label: string }[] }): Promise<CalendarTransferChoice | null | undefined>;
	/** Creates the Calendar through a tab whose pane has the workspace loaded; answers whether it did. */
	createInLoadedPane?(workspacePath: string): Promise<boolean | undefined>;
}

export interface CalendarSnapshot {
	sourcePath: string;
	value: PropertyValue;
}

export type CalendarTransferPreparation =
	| { cancelled: true }
	| { cancelled: false; destinationPath: string | null; propertyId: string | null; snapshots: CalendarSnapshot[] };

const EMPTY: CalendarTransferPreparation = { cancelled: false, destinationPath: null, propertyId: null, snapshots: [] };

/** The active workspace with the longest root that holds the path. */
const owningWorkspace = (summaries: readonly TransferWorkspaceSummary[], path: string) =>
	summaries
		.filter((s) => s.status === 'active' && pathWithin(path, s.rootPath))
		.sort((a, b) => b.rootPath.length - a.rootPath.length)[0];

// The built-in Calendar is listed with the workspace's properties, not in its schema document.
const calendarOf = async (channel: WorkspaceChannel, workspacePath: string) => {
	const properties = await channel.invoke<{ id: string; type: string }[]>('get_properties_cmd', { workspacePath }).catch(() => null);
	return Array.isArray(properties) ? properties.find((p) => p.type === 'calendar') : undefined;
};

export async function prepareCalendarTransfer(
	env: CalendarTransferEnvironment,
	sources: readonly string[],
	destinationDirectory: string,
	operation: 'move' | 'copy'
): Promise<CalendarTransferPreparation> {
	const summaries = await env.refreshSummaries();
	const destination = owningWorkspace(summaries, destinationDirectory);
	if (!destination) return EMPTY;
	const bySource = new Map<string, string[]>();
	for (const source of sources) {
		const owner = owningWorkspace(summaries, source);
		if (!owner || comparisonPath(owner.rootPath) === comparisonPath(destination.rootPath)) continue;
		bySource.set(owner.rootPath, [...(bySource.get(owner.rootPath) ?? []), source]);
	}
	const snapshots: CalendarSnapshot[] = [];
	for (const [root, rootSources] of bySource) {
		const calendar = await calendarOf(env.channel, root);
		if (!calendar) continue;
		const values = await env.channel.invoke<Record<string, Record<string, PropertyValue>>>('get_all_property_values_cmd', { workspacePath: root }).catch(() => ({}));
		for (const [path, byProperty] of Object.entries(values ?? {})) {
			const value = byProperty?.[calendar.id];
			if (value?.valueDate == null) continue;
			if (rootSources.some((s) => pathWithin(path, s))) snapshots.push({ sourcePath: path, value });
		}
	}
	if (snapshots.length === 0) return EMPTY;
	let propertyId = (await calendarOf(env.channel, destination.rootPath))?.id ?? null;
	if (!propertyId) {
		const verb = operation === 'move' ? 'Move' : 'Copy';
		const count = snapshots.length === 1 ? 'This item has' : `${snapshots.length} items have`;
		const choice = await env.choose({
			title: 'Destination Has No Calendar',
			message: `${count} Calendar values, but the destination Workspace Folder has no Calendar property.`,
			buttons: [
				{ id: 'cancel', label: 'Cancel' },
				{ id: 'without', label: `${verb} Without Calendar` },
				{ id: 'create', label: `Create Calendar & ${verb}` }
			]
		});
		if (!choice || choice === 'cancel') return { cancelled: true };
		if (choice === 'without') return { cancelled: false, destinationPath: destination.rootPath, propertyId: null, snapshots: [] };
		propertyId = await createDestinationCalendar(env, destination.rootPath);
	}
	return { cancelled: false, destinationPath: destination.rootPath, propertyId, snapshots };
}

async function createDestinationCalendar(env: CalendarTransferEnvironment, workspacePath: string): Promise<string> {
	if (env.createInLoadedPane) {
		const created = await env.createInLoadedPane(workspacePath).catch(() => false);
		const calendar = await calendarOf(env.channel, workspacePath);
		if (calendar) return calendar.id;
		if (created !== undefined) throw new Error('Could not create the destination Calendar property.');
	}
	await env.channel.invoke('create_property_cmd', { workspacePath, propertyId: 'calendar', name: 'calendar', displayName: 'Calendar', propertyType: 'calendar', config: null });
	return 'calendar';
}

const WORKERS = 8;

/** Writes each carried value below its destination; answers how many were written. */
export async function applyCalendarTransfer(
	env: Pick<CalendarTransferEnvironment, 'channel'>,
	preparation: CalendarTransferPreparation,
	results: readonly { source: string; destination: string }[]
): Promise<number> {
	if (preparation.cancelled || !preparation.propertyId || !preparation.destinationPath) return 0;
	const { destinationPath: workspacePath, propertyId } = preparation;
	const jobs: { filePath: string; value: PropertyValue }[] = [];
	for (const r of results)
		for (const s of preparation.snapshots) {
			if (!pathWithin(s.sourcePath, r.source)) continue;
			const rest = s.sourcePath.slice(r.source.replace(/[\\/]+$/, '').length);
			jobs.push({ filePath: r.destination.replace(/[\\/]+$/, '') + rest, value: s.value });
		}
	let next = 0;
	let written = 0;
	const worker = async () => {
		while (next < jobs.length) {
			const job = jobs[next++];
			const value = { valueDate: job.value.valueDate, valueDateEnd: job.value.valueDateEnd ?? null, valueDateIncludeTime: job.value.valueDateIncludeTime ?? null };
			await env.channel
				.invoke('set_file_property_value_cmd', { workspacePath, filePath: job.filePath, filename: leafName(job.filePath), propertyId, value })
				.then(() => written++, () => {});
		}
	};
	await Promise.all(Array.from({ length: Math.min(WORKERS, jobs.length) }, worker));
	return written;
}
