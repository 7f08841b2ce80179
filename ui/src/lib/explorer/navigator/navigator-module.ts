// The Navigator as a panel module, with its tab-bar menu of sections.
import { SystemIcons } from 'brenmoor-ui';
import type { ModuleProvider, QuorexPlugin } from '$lib/plugins/types';
import { getCore } from '$lib/app/core.svelte';
import type { MenuItem } from 'brenmoor-ui';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { hasSavedSearches } from '../search/saved-searches-store';
import { buildNavigatorTabBarMenuItems, type NavigatorSectionSession } from './navigator-sections';

export const NAVIGATOR_MODULE_ID = 'quorex.module.navigator';

// The panel's code loads when the dock first draws it, after the window's first rows.
const NavigatorPanel = lazyComponent(() => import('./NavigatorPanel.svelte'));

export interface NavigatorModuleHost {
	session(): NavigatorSectionSession | undefined;
	hasSavedSearches?(): boolean;
}

export function navigatorModuleProvider(host: NavigatorModuleHost): ModuleProvider {
	return {
		type: 'module',
		id: NAVIGATOR_MODULE_ID,
		name: 'Navigator',
		icon: SystemIcons.navigator,
		allowedPositions: ['left', 'right', 'bottom'],
		defaultPosition: 'left',
		allowMultiple: false,
		component: NavigatorPanel,
		getTabTitle: () => 'Navigator',
		getTabBarMenuItems: (): MenuItem[] => {
			const session = host.session();
			return session ? buildNavigatorTabBarMenuItems(session, host.hasSavedSearches?.() ?? false) : [];
		}
	};
}

const windowHost: NavigatorModuleHost = {
	session: () => {
		try {
			return getCore().state;
		} catch {
			return undefined;
		}
	},
	hasSavedSearches
};

/** Its own plug-in, so that its tab bar finds the plug-in interface under the module's id. */
export const navigatorModulePlugin = (host: NavigatorModuleHost = windowHost): QuorexPlugin => ({
	id: NAVIGATOR_MODULE_ID,
	name: 'Navigator',
	version: '1.0.0',
	providers: [navigatorModuleProvider(host)]
});
