// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { FolderPresentationIndex } from './folder-presentation';
import { detectAppPlatform, platformFromBrowser } from './platform';
import { logError, tryCatch } from './error';
import { resolveCoreShell } from './shell';
import type { WorkspaceFolderSummary } from '$lib/session';

const summary = (id: string, rootPath: string, extra: Partial<WorkspaceFolderSummary> = {}): WorkspaceFolderSummary => ({
	workspaceId: id,
	rootPath,
	name: 'W',
	status: 'active',
	...extra
});

describe('FolderPresentationIndex', () => {
	function index(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
		const invoke = vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
			if (!answers[name]) throw `Command ${name} not found`;
			return answers[name](args);
		});
		return { index: new FolderPresentationIndex(invoke as never), invoke };
	}

	it('finds a Windows root in other letter case with a trailing separator', async () => {
		const { index: idx } = index({ get_saved_views_cmd: () => [{ id: 'v' }] });
		await idx.warmFromSummaries([summary('a', 'C:\\Work\\Alpha')]);
		expect(idx.getByPath('c:\\work\\alpha\\')?.savedViews).toEqual([{ id: 'v' }]);
		expect(idx.has('')).toBe(false);
	});

	it('finds the nearest Workspace Folder above a folder, never the folder itself', () => {
		const { index: idx } = index();
		idx.put({ folderId: 'outer', rootPath: '/home/desk', name: 'desk', savedViews: [] });
		idx.put({ folderId: 'inner', rootPath: '/home/desk/inner', name: 'inner', savedViews: [] });
		expect(idx.containing('/home/desk/sub/deeper/')?.folderId).toBe('outer');
		expect(idx.containing('/home/desk/inner/x')?.folderId).toBe('inner');
		expect(idx.containing('/home/desk/inner')?.folderId).toBe('outer');
		expect(idx.containing('/home/desk')).toBeUndefined();
		expect(idx.containing('/home/deskmate/sub')).toBeUndefined();
		expect(idx.containing('/')).toBeUndefined();
	});

	it('skips missing folders, keeps hidden ones, and drops what is no longer summarised', async () => {
		const { index: idx } = index({ get_saved_views_cmd: () => [] });
		idx.put({ folderId: 'x', rootPath: '/put', name: 'put', savedViews: [] });
		await idx.warmFromSummaries([summary('m', '/missing', { status: 'missing' }), summary('h', '/hidden', { developerHidden: true })]);
		expect(idx.has('/missing')).toBe(false);
		expect(idx.has('/hidden')).toBe(true);
		expect(idx.has('/put')).toBe(false);
	});

	it('asks for no saved views on a second warm with the same folder ids', async () => {
		const { index: idx, invoke } = index({ get_saved_views_cmd: () => [] });
		await idx.warmFromSummaries([summary('a', '/a')]);
		await idx.warmFromSummaries([summary('a', '/a', { name: 'Renamed' })]);
		expect(invoke).toHaveBeenCalledTimes(1);
		expect(idx.getByPath('/a')?.name).toBe('Renamed');
	});

	it('discovers nothing for a folder that is not a Workspace Folder', async () => {
		const { index: idx } = index();
		expect(await idx.discover('/plain')).toBeUndefined();
		expect(idx.has('/plain')).toBe(false);
	});
});

describe('platform and shell kind', () => {
	it.each([
		['ios', 'macos'],
		['macos', 'macos'],
		['windows', 'windows'],
		['linux', 'linux'],
		['freebsd', 'linux']
	])('the operating-system name %s gives %s', async (name, platform) => {
		expect(await detectAppPlatform(async () => name)).toBe(platform);
	});

	it('falls back to the browser texts', () => {
		expect(platformFromBrowser('MacIntel', '')).toBe('macos');
		expect(platformFromBrowser('', 'Mozilla/5.0 (Windows NT 10.0)')).toBe('windows');
		expect(platformFromBrowser('Linux x86_64', 'X11')).toBe('linux');
	});

	it.each([
		['quorex-settings', '/', 'settings'],
		['main', '/settings?category=general', 'settings'],
		['window-6f1c1c9e-7a42-4c5b-9d07-2f1f3c2e8a11', '/', 'main'],
		[undefined, '/author', 'author']
	])('label %s at %s is a %s window', (label, path, kind) => {
		expect(resolveCoreShell(label, path.split('?')[0])).toBe(kind);
	});
});

describe('error reporter', () => {
	it('turns thrown values into errors and names the failed surface', async () => {
		expect(await tryCatch(() => 1)).toEqual({ data: 1, err: null });
		const failed = await tryCatch(async () => {
			throw 'bad';
		});
		expect(failed.err?.message).toBe('bad');
		const toasts = { error: vi.fn() };
		const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
		logError('x', true, { label: 'Markdown Editor' }, toasts as never);
		logError('x', true, {}, toasts as never);
		quiet.mockRestore();
		expect(toasts.error.mock.calls).toEqual([['Markdown Editor failed to load'], ['A plugin failed to load']]);
	});
});
