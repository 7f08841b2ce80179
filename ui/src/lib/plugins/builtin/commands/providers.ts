// The built-in commands' code: every built-in command provider, in registration order. It loads after the
// window's start; until then the commands' table stands in for it (`./index`).
import { isDevelopmentBuild } from '$lib/app/build-flags';
import { archiveCommandProvider } from './archive-commands';
import { authorCommandProvider } from './author-commands';
import { clipboardCommandProvider } from './clipboard-commands';
import { commandBarCommandProvider } from './command-bar-commands';
import { debugCommandProvider } from './debug-commands';
import { fileCommandProvider } from './file-commands';
import { folderCommandProvider } from './folder-commands';
import { helpCommandProvider } from './help-commands';
import type { BuiltinCommandHost } from './host';
import { navigationCommandProvider } from './navigation-commands';
import { newItemCommandProvider } from './new-item-commands';
import { panelCommandProvider } from './panel-commands';
import { searchCommandProvider } from './search-commands';
import { selectionCommandProvider } from './selection-commands';
import { settingsCommandProvider } from './settings-commands';
import { tabCommandProvider } from './tab-commands';
import type { BuiltinCommandProvider } from './types';
import {
	generalOptionsCommandProvider,
	sortFilterCommandProvider,
	viewCommandProvider,
	viewConfigurationCommandProvider
} from './view-commands';
import { windowCommandProvider } from './window-commands';
import { workspaceCommandProvider } from './workspace-commands';
import { networkCommandProvider } from '$lib/explorer/network/network-commands';
import { webBrowserCommandsProvider } from '$lib/web-browser/web-browser-plugin';

/** Providers in the catalogue's order; the ones other features bring join them there. */
export function builtinCommandProviders(host: BuiltinCommandHost, development = isDevelopmentBuild): BuiltinCommandProvider[] {
	return [
		tabCommandProvider(host),
		panelCommandProvider(host),
		windowCommandProvider(host),
		navigationCommandProvider(host),
		clipboardCommandProvider(host),
		fileCommandProvider(host),
		viewCommandProvider(host),
		sortFilterCommandProvider(host),
		viewConfigurationCommandProvider(host),
		generalOptionsCommandProvider(host),
		searchCommandProvider(host),
		settingsCommandProvider(host),
		helpCommandProvider(host),
		webBrowserCommandsProvider(),
		newItemCommandProvider(host),
		workspaceCommandProvider(host),
		archiveCommandProvider(host),
		folderCommandProvider(host),
		selectionCommandProvider(host),
		debugCommandProvider(host),
		...(development ? [authorCommandProvider(host)] : []),
		...(host.openConnectToServer ? [networkCommandProvider(host.openConnectToServer)] : []),
		commandBarCommandProvider(host)
	];
}

export { buildPinToFavoritesSubmenu } from './file-commands';
export { buildNewItemContextSubmenu } from './new-item-commands';

