// Connecting, reconnecting and disconnecting network shares, with the toasts the user sees.
import { formatServerAddress, parseServerAddress, SHARE_REQUIRED_MESSAGE } from './server-address';
import type { NetworkBookmark, NetworkBookmarksManager } from './network-bookmarks.svelte';

export interface ConnectNetworkShareInput {
	server: string;
	username?: string;
	password?: string;
}

export interface NetworkMountResult {
	mount_path: string;
	network_target: string;
}

export interface ConnectFlowHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	bookmarks: Pick<NetworkBookmarksManager, 'upsertFromConnect'>;
	/** Makes the inspector explorer pane read its drives again. */
	reloadDrives(): Promise<void>;
	openExternalLocation(path: string): Promise<unknown>;
	toastError(message: string, options?: { description?: string; duration?: number; action?: { label: string; onclick: () => void } }): void;
	alert(options: { title: string; message?: string }): Promise<void>;
}

const errorText = (err: unknown) => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

export function showMountErrorToast(host: ConnectFlowHost, message: string, details?: string): void {
	host.toastError('Could not connect to server', {
		description: message,
		duration: 8000,
		action: details ? { label: 'Show details', onclick: () => void host.alert({ title: 'Connect to Server', message: details }) } : undefined
	});
}

/**
 * Mounts the share, remembers it, refreshes the drives and opens it. The password goes into the
 * one mount request and nowhere else. A step that fails after the mount still opens the share.
 */
export async function connectNetworkShare(host: ConnectFlowHost, input: ConnectNetworkShareInput): Promise<NetworkMountResult | undefined> {
	const parsed = parseServerAddress(input.server);
	const hostName = parsed.host.trim();
	const share = parsed.share.trim().replace(/^\/+|\/+$/g, '');
	if (!hostName || !share) {
		showMountErrorToast(host, SHARE_REQUIRED_MESSAGE);
		return undefined;
	}
	const req: Record<string, unknown> = { host: hostName, share };
	const username = input.username?.trim();
	if (username) req.username = username;
	if (input.password !== undefined) req.password = input.password;
	if (parsed.port !== undefined) req.port = parsed.port;
	let result: NetworkMountResult;
	try {
		result = await host.invoke<NetworkMountResult>('mount_network_share_cmd', { req });
	} catch (err) {
		const message = errorText(err);
		showMountErrorToast(host, message, message);
		return undefined;
	}
	const failed: string[] = [];
	await host.bookmarks.upsertFromConnect(hostName, share, parsed.port).catch((err) => failed.push(`Could not save the bookmark: ${errorText(err)}`));
	await host.reloadDrives().catch((err) => failed.push(`Could not reload the drives: ${errorText(err)}`));
	await host.openExternalLocation(result.mount_path).catch((err) => failed.push(`Could not open the share: ${errorText(err)}`));
	if (failed.length > 0) {
		host.toastError(`Connected to ${formatServerAddress(hostName, share, parsed.port)}`, { description: failed.join('\n'), duration: 8000 });
	}
	return result;
}

export async function reconnectNetworkBookmark(host: ConnectFlowHost, bookmark: NetworkBookmark): Promise<boolean> {
	const result = await connectNetworkShare(host, { server: formatServerAddress(bookmark.host, bookmark.share, bookmark.port) });
	return result !== undefined;
}

export async function disconnectNetworkBookmark(host: ConnectFlowHost, mountPath: string): Promise<boolean> {
	try {
		await host.invoke('disconnect_network_share_cmd', { mountPath });
	} catch (err) {
		host.toastError(`Could not disconnect: ${errorText(err)}`);
		return false;
	}
	await host.reloadDrives().catch(() => {});
	return true;
}
