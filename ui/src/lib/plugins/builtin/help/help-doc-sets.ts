// The two Help sets, adapted from the documentation package's manifest when the Help tab first loads.
import { manifest } from '@brenmoor/documentation';
import { PACKAGE_SET_IDS } from '$lib/help/doc-source';
import type { HelpDocSet, HelpDocSetId } from '$lib/help/types';
import { adaptDocSet, type ManifestDocSet } from './help-docs.logic';

let sets: Record<HelpDocSetId, HelpDocSet> | null = null;

export function helpDocSets(): Record<HelpDocSetId, HelpDocSet> {
	const sources = manifest as unknown as Record<string, ManifestDocSet>;
	sets ??= {
		user: adaptDocSet(sources[PACKAGE_SET_IDS.user], 'user'),
		developer: adaptDocSet(sources[PACKAGE_SET_IDS.developer], 'developer')
	};
	return sets;
}
