// The Help module: one Help tab in the center with the user and developer documentation.
import { SystemIcons } from 'brenmoor-ui';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import type { ModuleProvider, QuorexPlugin } from '$lib/plugins/types';
import { HELP_MODULE_ID, HELP_MODULE_NAME, defaultHelpTabState } from './help-module-id';

// The module, the pages' manifest and the editor load when the Help tab is first drawn.
const HelpModule = lazyComponent(() => import('./HelpModule.svelte'));

export const helpModuleProvider: ModuleProvider = {
	type: 'module',
	id: HELP_MODULE_ID,
	name: HELP_MODULE_NAME,
	icon: SystemIcons.help,
	allowedPositions: ['center'],
	defaultPosition: 'center',
	allowMultiple: false,
	component: HelpModule,
	getDefaultState: defaultHelpTabState,
	getTabTitle: () => HELP_MODULE_NAME,
	getTabIcon: () => SystemIcons.help,
	getCenterTabIdentity: () => HELP_MODULE_ID
};

export const helpModulePlugin = (): QuorexPlugin => ({
	id: HELP_MODULE_ID,
	name: HELP_MODULE_NAME,
	version: '1.0.0',
	icons: [SystemIcons.help],
	providers: [helpModuleProvider]
});
