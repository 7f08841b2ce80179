// "Connect to Server": the dialog, its command and the flows the Navigator runs on bookmarks.
import { getModalManager, getToastManager, SystemIcons } from 'brenmoor-ui';
import type { CommandProvider } from '$lib/app/commands/types';
import { connectNetworkShare, type ConnectFlowHost } from './connect-flow';
import { createNetworkBookmarks, networkBookmarksOf, type NetworkCore } from './network-bookmarks-setup';

export const NETWORK_PROVIDER_ID = 'quorex.commands.network';

export interface ConnectToServerPrefill {
	server?: string;
	username?: string;
}

/** Shares mount through the platform's network layer (gvfs on Linux), so every platform offers it. */
export const isNetworkConnectSupported = (): boolean => true;

export function connectFlowHost(core: NetworkCore): ConnectFlowHost {
	const toasts = getToastManager();
	return {
		invoke: core.bridge.invoke,
		bookmarks: networkBookmarksOf(core) ?? createNetworkBookmarks(core),
		reloadDrives: async () => {
			const fs = (core.inspectorExplorerPane?.explorer as { fileSystem?: { loadDrives(): Promise<void> } } | undefined)?.fileSystem;
			await fs?.loadDrives();
		},
		openExternalLocation: async (path) => {
			if (!core.center) throw new Error('No explorer is open');
			await core.center.openExternalLocation(path);
		},
		toastError: (message, options) => void toasts.error(message, options),
		alert: (options) => getModalManager().alert(options)
	};
}

/** True only when the dialog closed after a successful connection. */
export async function openConnectToServerModal(core: NetworkCore, prefill: ConnectToServerPrefill = {}): Promise<boolean> {
	const host = connectFlowHost(core);
	try {
		// The dialog's code loads when it first opens.
		const { default: ConnectToServerModal } = await import('./ConnectToServerModal.svelte');
		const connected = await getModalManager().open<boolean>(
			ConnectToServerModal,
			{ server: prefill.server ?? '', username: prefill.username ?? '', connect: async (input: Parameters<typeof connectNetworkShare>[1]) => (await connectNetworkShare(host, input)) !== undefined },
			{ closeOnBackdrop: false, closeOnEscape: true }
		);
		return connected === true;
	} catch {
		return false;
	}
}

export function networkCommandProvider(openDialog: () => Promise<unknown>): CommandProvider {
	return {
		type: 'command',
		id: NETWORK_PROVIDER_ID,
		name: 'Network Commands',
		commands: [
			{
				id: 'core.network.connectToServer',
				label: 'Connect to Server',
				description: 'Mount an SMB network share',
				icon: SystemIcons.connectToServer,
				category: 'File',
				contextKeys: ['always'],
				when: () => isNetworkConnectSupported(),
				action: () => openDialog()
			}
		]
	};
}
