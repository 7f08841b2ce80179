// Makes the window's tutorial engine and help mode: the core's "tutorials" and "help" features.
// Help mode hears the Alt key and takes its spots from the start; its manager's code loads with the
// first Alt (the window also loads it once its first rows are drawn), and the tutorial engine's once
// the first rows are drawn.
import { getToastManager, getTooltipManager, setHelpRegistry } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { whenFirstRowsDrawn } from '$lib/core/first-rows';
import { onDemand } from '$lib/core/on-demand';
import { setWindowHelpMode } from '$lib/help/help-attachment';
import { HelpMode } from '$lib/help/help-mode.svelte';
import type { HelpSpotContent } from '$lib/help/types';
import type { TutorialManager } from './tutorial-manager.svelte';
import { provideTutorials } from './tutorials-ready';

export interface Onboarding {
	help: HelpMode;
	/** The tutorial engine, made once its code is in (after the first rows). */
	tutorials(): Promise<TutorialManager>;
}

const made = new WeakMap<object, Onboarding>();

export function setupOnboarding(core: Core): Onboarding {
	const existing = core.features;
	const earlier = made.get(existing);
	if (earlier) return earlier;
	const engine = onDemand(async () => {
		const { TutorialManager } = await import('./tutorial-manager.svelte');
		const tutorials = new TutorialManager();
		tutorials.setHelpMode(help);
		tutorials.setErrorReporter((message) => void getToastManager().error(message));
		existing.tutorials = tutorials;
		return tutorials;
	});
	const help = new HelpMode(async () =>
		(await import('$lib/help/help-mode-setup')).createHelpManager({
			isTutorialOpen: () => engine.loaded()?.open ?? false,
			suppressTooltips: (suppressed) => getTooltipManager().suppress(suppressed)
		})
	);
	const onboarding: Onboarding = {
		help,
		tutorials: () => {
			const made = engine.loaded();
			return made ? Promise.resolve(made) : whenFirstRowsDrawn().then(() => engine.load());
		}
	};
	made.set(existing, onboarding);
	provideTutorials(existing, onboarding.tutorials);
	existing.help = help;
	setWindowHelpMode(help);
	// The kit's own help attachment reaches the same help mode.
	setHelpRegistry({ register: (element, content) => help.register(element, content as HelpSpotContent), registerById: (element, id) => help.register(element, id) });
	return onboarding;
}
