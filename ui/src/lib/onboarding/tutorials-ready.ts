// Where the tutorials plug-in finds the window's tutorial engine, made by the onboarding set-up.
import type { TutorialManager } from './tutorial-manager.svelte';

// Keyed by the core's features, as each core has its own.
const engines = new WeakMap<object, () => Promise<TutorialManager>>();

export function provideTutorials(features: object, tutorials: () => Promise<TutorialManager>): void {
	engines.set(features, tutorials);
}

/** The window's tutorial engine: at once when its code is in, else once it is (after the first rows). */
export function tutorialsOf(features: object): Promise<TutorialManager> | null {
	return engines.get(features)?.() ?? null;
}
