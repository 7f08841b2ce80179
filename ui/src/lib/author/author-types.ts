// The author window's records: catalogue entries as edited, picks and snapshots.
import type { HelpSpotContent } from '$lib/help/types';
import type { AuthorTutorialRecord, AuthorTutorialStepRecord } from '$lib/plugins/builtin/tutorials/load-tutorials';

export type { AuthorTutorialRecord, AuthorTutorialStepRecord };

export interface AuthorSourceLoc {
	file: string;
	/** 1-based. */
	line: number;
	/** 1-based. */
	column: number;
}

export interface AuthorHelpSpotRecord {
	id: string;
	hostFile: string;
	content: HelpSpotContent;
	tourTargetId?: string;
	/** Only while editing; never written. */
	sourceLoc?: AuthorSourceLoc;
}

/** A tutorial step while editing: the record's fields and its picked source location. */
export type AuthorEditStep = AuthorTutorialStepRecord & { sourceLoc?: AuthorSourceLoc };
export type AuthorEditTutorial = Omit<AuthorTutorialRecord, 'steps'> & { steps: AuthorEditStep[] };

export type AuthorPickMode = 'help' | 'tutorial';
export type AuthorSection = 'help' | 'tutorials';

export interface AuthorSelectionPickPayload {
	sessionId: string;
	mode: AuthorPickMode;
	dataHelpId: string | null;
	helpId: string | null;
	dataTour: string | null;
	tourTargetId: string | null;
	tagName: string;
	ariaLabel: string | null;
	className: string;
	textPreview: string;
	hostFileHint: string | null;
	sourceLoc: AuthorSourceLoc | null;
}

export const AUTHOR_EVENTS = {
	arm: 'brenmoor-colored://author/selection-arm',
	disarm: 'brenmoor-colored://author/selection-disarm',
	picked: 'brenmoor-colored://author/selection-picked',
	pickFailed: 'brenmoor-colored://author/selection-pick-failed',
	cancel: 'brenmoor-colored://author/selection-cancel'
} as const;

export const AUTHOR_WINDOW_LABEL = 'quorex-author';
export const MAIN_WINDOW_LABEL = 'main';
/** Sent by the core to a browser-served main page to reload it. */
export const RELOAD_MAIN_WINDOW_EVENT = 'quorex-reload-main-window';

export const HELP_SPOTS_PATH = 'src/authoring/help-spots.json';
export const tutorialPath = (id: string) => `src/authoring/tutorials/${id}.json`;

/** A slug: lower case, runs of other characters than a-z and 0-9 as "-", no "-" at the ends, at most 48 characters. */
export function authorSlug(text: string): string {
	return text
		.toLowerCase()
		.replace(/[^a-z0-9]+/g, '-')
		.replace(/^-+|-+$/g, '')
		.slice(0, 48);
}
