import type { AutosavePauseReason } from './autosave-coordinator.svelte';

/** A document whose autosave stopped with an error the user has to resolve. */
export interface AutosaveBlockedDocument {
	kind: 'markdown' | 'file-note';
	path: string;
	label: string;
	reason: AutosavePauseReason;
	message: string;
}

export type AutosaveCloseAction = 'discard' | 'return' | 'retry' | 'resolve';
