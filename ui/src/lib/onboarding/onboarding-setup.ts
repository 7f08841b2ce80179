// Makes the window's tutorial engine and help mode: the core's "tutorials" and "help" features.
import { getToastManager, getTooltipManager, setHelpRegistry } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { HelpManager } from '$lib/help/help-manager.svelte';
import { setWindowHelpManager } from '$lib/help/help-attachment';
import { getHelpSpotContent } from '$lib/help/load-help-spots';
import type { HelpSpotContent } from '$lib/help/types';
import { TutorialManager } from './tutorial-manager.svelte';

export function setupOnboarding(core: Core): { tutorials: TutorialManager; help: HelpManager } {
	const existing = core.features;
	if (existing.tutorials instanceof TutorialManager && existing.help instanceof HelpManager)
		return { tutorials: existing.tutorials, help: existing.help };
	const tutorials = new TutorialManager();
	const help = new HelpManager({
		isTutorialOpen: () => tutorials.open,
		suppressTooltips: (suppressed) => getTooltipManager().suppress(suppressed)
	});
	tutorials.setHelpMode(help);
	tutorials.setErrorReporter((message) => void getToastManager().error(message));
	existing.tutorials = tutorials;
	existing.help = help;
	setWindowHelpManager(help);
	// The kit's own help attachment reaches the same help mode.
	setHelpRegistry({ register: (element, content) => help.register(element, content as HelpSpotContent), contentById: getHelpSpotContent });
	return { tutorials, help };
}
