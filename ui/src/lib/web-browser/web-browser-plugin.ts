// The Web Browser panel module, its built-in plug-in and its command.
import { SystemIcons } from 'brenmoor-ui';
import type { CommandProvider } from '$lib/app/commands/types';
import type { ModulePosition, ModuleProvider, QuorexPlugin } from '$lib/plugins/types';
import { WEB_BROWSER_COMMAND_ID, WEB_BROWSER_COMMANDS_PROVIDER_ID, WEB_BROWSER_MODULE_ID } from './web-browser.constants';
import { defaultWebBrowserState, webBrowserCenterTabIdentity, webBrowserTabTitle } from './web-browser.logic';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { whenFirstRowsIdle } from '$lib/core/first-rows';

// The browser view loads when a Web Browser tab or panel is first drawn; the opener, which the view
// binds before it makes its page, with its first use or after the first rows.
const WebBrowserModule = lazyComponent(() => import('./WebBrowserModule.svelte'));
const webBrowserOpen = () => import('./web-browser-open');
const openEmptyWebBrowser = () => webBrowserOpen().then((m) => m.openEmptyWebBrowser());

const POSITIONS: ModulePosition[] = ['left', 'right', 'bottom', 'center'];

export const webBrowserModuleProvider: ModuleProvider = {
	type: 'module',
	id: WEB_BROWSER_MODULE_ID,
	name: 'Web Browser',
	icon: SystemIcons.webBrowser,
	defaultPosition: 'center',
	allowedPositions: POSITIONS,
	allowMultiple: true,
	requiresRemount: true,
	reach: 'network',
	component: WebBrowserModule,
	getDefaultState: defaultWebBrowserState,
	getTabTitle: webBrowserTabTitle,
	getTabIcon: () => SystemIcons.webBrowser,
	getCenterTabIdentity: webBrowserCenterTabIdentity
};

export const webBrowserModulePlugin = (): QuorexPlugin => ({
	id: WEB_BROWSER_MODULE_ID,
	name: 'Web Browser',
	version: '1.0.0',
	icons: [SystemIcons.webBrowser],
	providers: [webBrowserModuleProvider],
	onActivate: () =>
		void whenFirstRowsIdle()
			.then(webBrowserOpen)
			.then((m) => m.bindWebBrowserToCore())
			.catch(() => {})
});

export function webBrowserCommandsProvider(open: () => Promise<void> = openEmptyWebBrowser): CommandProvider {
	return {
		type: 'command',
		id: WEB_BROWSER_COMMANDS_PROVIDER_ID,
		name: 'Web Browser Commands',
		commands: [
			{
				id: WEB_BROWSER_COMMAND_ID,
				label: 'Web Browser',
				description: 'Open a Web Browser tab',
				icon: SystemIcons.webBrowser,
				category: 'View',
				contextKeys: ['always'],
				action: () => open()
			}
		]
	};
}
