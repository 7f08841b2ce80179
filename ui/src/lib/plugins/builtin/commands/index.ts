// The built-in commands plug-in: every built-in command provider, in registration order.
import type { QuorexPlugin } from '../../types';
import { archiveCommandProvider } from './archive-commands';
import { commandBarCommandProvider } from './command-bar-commands';
import { fileCommandProvider } from './file-commands';
import { folderCommandProvider } from './folder-commands';
import type { BuiltinCommandHost } from './host';
import { navigationCommandProvider } from './navigation-commands';
import { newItemCommandProvider } from './new-item-commands';
import { selectionCommandProvider } from './selection-commands';
import type { BuiltinCommandProvider } from './types';
import { networkCommandProvider } from '$lib/explorer/network/network-commands';
import { webBrowserCommandsProvider } from '$lib/web-browser/web-browser-plugin';

export const BUILTIN_COMMANDS_PLUGIN_ID = 'quorex.builtin-commands';

/** Providers in the catalogue's order; the ones other features bring join them there. */
export function builtinCommandProviders(host: BuiltinCommandHost): BuiltinCommandProvider[] {
	return [
		navigationCommandProvider(host),
		fileCommandProvider(host),
		webBrowserCommandsProvider(),
		newItemCommandProvider(host),
		archiveCommandProvider(host),
		folderCommandProvider(host),
		selectionCommandProvider(host),
		commandBarCommandProvider(host),
		...(host.openConnectToServer ? [networkCommandProvider(host.openConnectToServer)] : [])
	];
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
