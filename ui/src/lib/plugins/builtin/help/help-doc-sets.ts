// The two Help sets, adapted from the documentation package's manifest when the Help tab first loads.
import { manifest } from '@brenmoor/documentation';
import type { HelpDocSet, HelpDocSetId } from '$lib/help/types';
import { adaptDocSet } from './help-docs.logic';

let sets: Record<HelpDocSetId, HelpDocSet> | null = null;

export function helpDocSets(): Record<HelpDocSetId, HelpDocSet> {
	sets ??= {
		user: adaptDocSet(manifest.quorex, 'user'),
		developer: adaptDocSet(manifest['quorex-developer'], 'developer')
	};
	return sets;
}
