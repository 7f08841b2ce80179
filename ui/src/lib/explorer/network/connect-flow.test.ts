// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { connectNetworkShare, disconnectNetworkBookmark, reconnectNetworkBookmark, type ConnectFlowHost } from './connect-flow';
import { NetworkBookmarksManager } from './network-bookmarks.svelte';

const bookmark = (id: string, label = id) => ({ id, host: 'nas', share: id, label, canonicalUrl: `smb://nas/${id}` });

/** The core's side of mounts and bookmarks; a reply may be an error to throw. */
function fakeBridge(replies: Record<string, unknown> = {}) {
	const calls: { name: string; args?: Record<string, unknown> }[] = [];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		calls.push({ name, args });
		const reply = replies[name];
		if (reply instanceof Error) throw reply.message;
		return typeof reply === 'function' ? reply(args) : reply;
	});
	return { calls, invoke: invoke as ConnectFlowHost['invoke'] };
}

function flowHost(replies: Record<string, unknown>, overrides: Partial<ConnectFlowHost> = {}) {
	const bridge = fakeBridge({
		mount_network_share_cmd: { mount_path: '/run/user/1000/gvfs/smb-share:server=nas,share=media', network_target: 'smb://nas/media' },
		upsert_network_bookmark_cmd: (args: { req: { host: string; share: string } }) => ({ ...bookmark(args.req.share), host: args.req.host }),
		...replies
	});
	const bookmarks = new NetworkBookmarksManager(bridge.invoke);
	const toasts: { message: string; description?: string; action?: { label: string; onclick(): void } }[] = [];
	const host: ConnectFlowHost = {
		invoke: bridge.invoke,
		bookmarks,
		reloadDrives: vi.fn(async () => {}),
		openExternalLocation: vi.fn(async () => {}),
		toastError: (message, options) => toasts.push({ message, ...options }),
		alert: vi.fn(async () => {}),
		...overrides
	};
	return { host, bridge, bookmarks, toasts };
}

describe('connect flow', () => {
	it('mounts, remembers, reloads the drives and opens the share; the password is sent only in the mount', async () => {
		const { host, bridge, bookmarks, toasts } = flowHost({});
		const result = await connectNetworkShare(host, { server: 'smb://nas:8445/media/', username: ' ann ', password: ' s3cret ' });
		expect(result?.mount_path).toContain('share=media');
		expect(bridge.calls.map((c) => c.name)).toEqual(['mount_network_share_cmd', 'upsert_network_bookmark_cmd']);
		expect(bridge.calls[0].args).toEqual({ req: { host: 'nas', share: 'media', username: 'ann', password: ' s3cret ', port: 8445 } });
		expect(JSON.stringify(bridge.calls.slice(1))).not.toContain('s3cret');
		expect(bookmarks.items.map((b) => b.share)).toEqual(['media']);
		expect(host.reloadDrives).toHaveBeenCalled();
		expect(host.openExternalLocation).toHaveBeenCalledWith(result!.mount_path);
		expect(toasts).toEqual([]);
	});

	it.each(['nas', 'smb://nas/', '  '])('refuses %j before any command', async (server) => {
		const { host, bridge, toasts } = flowHost({});
		expect(await connectNetworkShare(host, { server })).toBeUndefined();
		expect(bridge.calls).toEqual([]);
		expect(toasts[0]).toMatchObject({
			message: 'Could not connect to server',
			description: 'Include the share in the server address (e.g. smb://nas.local/media)'
		});
	});

	it('shows the core’s text with its details when the mount fails', async () => {
		const { host, toasts } = flowHost({ mount_network_share_cmd: new Error('Permission denied') });
		expect(await connectNetworkShare(host, { server: 'nas/media', password: 'pw' })).toBeUndefined();
		expect(toasts).toHaveLength(1);
		expect(toasts[0]).toMatchObject({ message: 'Could not connect to server', description: 'Permission denied' });
		toasts[0].action!.onclick();
		expect(host.alert).toHaveBeenCalledWith({ title: 'Connect to Server', message: 'Permission denied' });
		expect(JSON.stringify(toasts)).not.toContain('pw');
	});

	it('still opens a mounted share when a later step fails, and names that step', async () => {
		const { host, toasts } = flowHost({ upsert_network_bookmark_cmd: new Error('Folder Store lock is poisoned') });
		const result = await connectNetworkShare(host, { server: 'nas/media' });
		expect(result).toBeDefined();
		expect(host.openExternalLocation).toHaveBeenCalledWith(result!.mount_path);
		expect(toasts).toEqual([
			expect.objectContaining({ message: 'Connected to smb://nas/media', description: 'Could not save the bookmark: Folder Store lock is poisoned' })
		]);
	});

	it('reconnects a bookmark by its address alone, and reports a failed disconnect', async () => {
		const { host, bridge, toasts } = flowHost({ disconnect_network_share_cmd: new Error('busy') });
		expect(await reconnectNetworkBookmark(host, { ...bookmark('Media', 'My media'), host: 'NAS.local' })).toBe(true);
		expect(bridge.calls[0].args).toEqual({ req: { host: 'NAS.local', share: 'Media' } });
		expect(await disconnectNetworkBookmark(host, '/mnt/x')).toBe(false);
		expect(toasts.at(-1)!.message).toBe('Could not disconnect: busy');
	});
});

describe('network bookmarks', () => {
	it('replaces an upserted bookmark in place or appends it, and keeps the list when a change fails', async () => {
		const bridge = fakeBridge({
			list_network_bookmarks_cmd: [bookmark('a'), bookmark('b'), { id: 'broken' }],
			upsert_network_bookmark_cmd: (args: { req: { share: string } }) => bookmark(args.req.share, `${args.req.share} again`),
			delete_network_bookmark_cmd: new Error('no such bookmark')
		});
		const manager = new NetworkBookmarksManager(bridge.invoke);
		await manager.ready();
		expect(manager.items.map((b) => b.id)).toEqual(['a', 'b']);
		await manager.upsertFromConnect('nas', 'a');
		await manager.upsertFromConnect('nas', 'c');
		expect(manager.items.map((b) => b.label)).toEqual(['a again', 'b', 'c again']);
		expect(manager.canonicalUrls.has('smb://nas/c')).toBe(true);
		await manager.rename('b', '  Backups ');
		expect(manager.items[1].label).toBe('Backups');
		await expect(manager.delete('a')).rejects.toBe('no such bookmark');
		expect(manager.items).toHaveLength(3);
	});

	it('empties the list when loading fails', async () => {
		const manager = new NetworkBookmarksManager(fakeBridge({ list_network_bookmarks_cmd: new Error('x') }).invoke);
		manager.items = [bookmark('a')];
		await manager.load();
		expect(manager.items).toEqual([]);
		expect(manager.loaded).toBe(false);
	});
});
