// Help mode's manager and the spots' catalogue, loaded after the window's first rows.
import { HelpManager, type HelpManagerEnvironment } from './help-manager.svelte';
import { getHelpSpotContent } from './load-help-spots';
import type { LoadedHelp } from './help-mode.svelte';

export function createHelpManager(env: Partial<HelpManagerEnvironment>): LoadedHelp {
	return { manager: new HelpManager(env), contentById: getHelpSpotContent };
}
