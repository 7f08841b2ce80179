// The shapes a tutorial run is made of, and the collaborators the run engine is given.
import type { PopoverPlacement } from 'brenmoor-ui';

export type TutorialSurface = 'tour' | 'modal';
export type TutorialPlacement = PopoverPlacement | 'center';

export type TutorialAdvance =
	| { on: 'next' }
	| { on: 'event' | 'either'; event: string; when?: (payload: unknown) => boolean };

export type TutorialTrigger = { kind: 'first-run' } | { kind: 'manual' } | { kind: 'event'; event: string; once?: boolean };

export interface TutorialHost {
	revealModule(moduleType: string, options: { position?: 'left' | 'right' | 'bottom' }): void | Promise<void>;
	navigateTo(path: string): void;
	isModuleVisible(moduleType: string): boolean;
}

export interface TutorialStep {
	id: string;
	surface: TutorialSurface;
	title: string;
	description: string;
	placement?: TutorialPlacement;
	target?: () => Element | null;
	before?: (host: TutorialHost) => Promise<void>;
	action?: (host: TutorialHost) => Promise<void>;
	primaryLabel?: string;
	advance?: TutorialAdvance;
}

export interface Tutorial {
	id: string;
	title: string;
	description: string;
	icon: string;
	trigger: TutorialTrigger;
	steps: TutorialStep[];
	nextTutorialId?: string;
	nextTutorialLabel?: string;
}

export interface TutorialCompletionStore {
	isCompleted(id: string): boolean;
	markCompleted(id: string): void;
}

export interface TutorialEventsAdapter {
	once(event: string, handler: (payload: unknown) => void): { unsubscribe(): void };
}
