// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createPluginAPI } from './host-api';
import { createPreviewAPI } from '$lib/preview/preview-api';

vi.mock('./notify-api', () => ({ createNotifyAPI: () => ({}) }));
vi.mock('./modal-api', () => ({ createModalAPI: () => ({}) }));

const core = () => vi.fn(async (command: string) => (command === 'get_git_info_cmd' ? { is_git_repo: false } : 'ok'));

describe('the host-trusted object of a built-in plug-in', () => {
	it('has every member, a fixed command list, and all file, git and Workspace Folder operations', async () => {
		const invoke = core();
		const api = createPluginAPI('quorex.demo', { invoke: invoke as never, invokePlugin: vi.fn() as never });
		for (const member of ['settings', 'storage', 'database', 'appSettings', 'invoke', 'modal', 'notify', 'files', 'explorer', 'git', 'workspaceFolders', 'modules', 'events'])
			expect(api, member).toHaveProperty(member);
		expect(api).not.toHaveProperty('bridge');
		expect(api).not.toHaveProperty('clipboard');
		const call = api.invoke as (c: string, a?: object) => Promise<unknown>;
		await expect(call('get_drives_cmd')).resolves.toBe('ok');
		await expect(call('get_git_info_cmd', { path: '/r' })).resolves.toEqual({ is_git_repo: false });
		await expect(call('spawn_terminal_cmd')).rejects.toThrow('Plugin permission denied: command "spawn_terminal_cmd" is not allowed');
		await expect(call('read_text_file_cmd', { path: '/a' })).rejects.toThrow('is not allowed');
		expect(invoke.mock.calls.map((c) => c[0])).toEqual(['get_drives_cmd', 'get_git_info_cmd']);
		// Ungated typed operations.
		await (api.files as { createDirectory(p: string): Promise<void> }).createDirectory('/tmp/x');
		await expect((api.git as { getInfo(p: string): Promise<unknown> }).getInfo('/r')).resolves.toBeNull();
		await expect((api.workspaceFolders as { listKnown(): Promise<unknown[]> }).listKnown()).resolves.toEqual([]);
		expect((api.explorer as { getActivePane(): unknown }).getActivePane()).toBeNull();
		await expect((api.database as { query(s: string): Promise<unknown> }).query('SELECT 1')).rejects.toThrow('Plugin has no database schema defined');
	});

	it('is what a built-in preview is handed: no unrestricted channel to the core', async () => {
		const invoke = core();
		const base = createPluginAPI('quorex.preview', { invoke: invoke as never, invokePlugin: vi.fn() as never });
		const preview = createPreviewAPI('quorex.preview', {
			base,
			invoke: invoke as never,
			extractMetadata: async () => ({}) as never,
			openFileTab: () => {},
			activePaneId: () => undefined,
			navigateTo: () => {}
		});
		expect(preview).not.toHaveProperty('bridge');
		expect(preview.files).toBe(base.files);
		// Its settings and events are the host-trusted ones: no bus of its own that could emit core events.
		expect(preview.events).toBe(base.events);
		expect(preview.settings).toBe(base.settings);
		for (const member of ['getMetadata', 'openFullscreen', 'navigateTo'] as const) expect(typeof preview[member]).toBe('function');
		await expect(preview.invoke('delete_file_cmd')).rejects.toThrow('is not allowed');
		expect(invoke).not.toHaveBeenCalled();
	});
});
