// The built-in commands plug-in: every built-in command provider, in registration order.
import type { QuorexPlugin } from '../../types';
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
	VIEW_PROVIDER_ID,
	generalOptionsCommandProvider,
	sortFilterCommandProvider,
	viewCommandProvider,
	viewCommands,
	viewConfigurationCommandProvider
} from './view-commands';
import { windowCommandProvider } from './window-commands';
import { workspaceCommandProvider } from './workspace-commands';
import { networkCommandProvider } from '$lib/explorer/network/network-commands';
import { webBrowserCommandsProvider } from '$lib/web-browser/web-browser-plugin';

export const BUILTIN_COMMANDS_PLUGIN_ID = 'quorex.builtin-commands';

/** Providers in the catalogue's order; the ones other features bring join them there. */
export function builtinCommandProviders(host: BuiltinCommandHost): BuiltinCommandProvider[] {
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
		...(isDevelopmentBuild ? [authorCommandProvider(host)] : []),
		...(host.openConnectToServer ? [networkCommandProvider(host.openConnectToServer)] : []),
		commandBarCommandProvider(host)
	];
}

/** Re-reads the view registry into the View Commands provider, so every registered view has its command. */
export function refreshViewCommands(
	commands: { refreshProviderCommands(providerId: string, list: ReturnType<typeof viewCommands>): void },
	host: BuiltinCommandHost
): void {
	commands.refreshProviderCommands(VIEW_PROVIDER_ID, viewCommands(host));
}

export function builtinCommandsPlugin(host: BuiltinCommandHost): QuorexPlugin {
	return {
		id: BUILTIN_COMMANDS_PLUGIN_ID,
		name: 'Builtin Commands',
		version: '1.0.0',
		providers: builtinCommandProviders(host) as unknown as QuorexPlugin['providers']
	};
}

export type { BuiltinCommandHost } from './host';
