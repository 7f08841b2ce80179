// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { WorkspaceLifecycle, type LifecycleHost } from './workspace-lifecycle';
import { nextDiscoveryProgress } from './discovery-progress';

function host(overrides: Partial<LifecycleHost> = {}) {
	const calls: [string, unknown][] = [];
	const base: LifecycleHost = {
		invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
			calls.push([name, args]);
			return null as T;
		},
		confirm: vi.fn(async () => true),
		pickFolder: async () => '/chosen',
		homePath: () => '/home/me',
		refreshSummaries: vi.fn(async () => {}),
		dataRemoved: vi.fn(),
		...overrides
	};
	return { base, calls };
}

describe('WorkspaceLifecycle', () => {
	it.each([
		['a missing portable workspace is forgotten', { storageMode: 'portable', status: 'missing' }, 'Forget missing folder?', 'forget_missing_portable_workspace_cmd'],
		['a missing local workspace has its data removed', { storageMode: 'local', status: 'missing' }, 'Remove Quorex data?', 'remove_workspace_cmd'],
		['an active portable workspace has its data removed', { storageMode: 'portable', status: 'active' }, 'Remove Quorex data?', 'remove_workspace_cmd']
	])('%s', async (_, fields, title, command) => {
		const { base, calls } = host();
		expect(await new WorkspaceLifecycle(base).removeWorkspace({ workspaceId: 'W', name: 'Docs', ...fields })).toBe(true);
		expect((base.confirm as ReturnType<typeof vi.fn>).mock.calls[0][0]).toMatchObject({ title, danger: true });
		expect(calls).toEqual([[command, { workspaceId: 'W' }]]);
		expect(base.refreshSummaries).toHaveBeenCalledOnce();
		expect(base.dataRemoved).toHaveBeenCalledWith('W');
	});

	it.each([
		['kept in the home', 'local'],
		['kept in the folder', 'portable']
	])('the removal of data %s goes to the trash, from where it can be put back', async (_, storageMode) => {
		const { base } = host();
		await new WorkspaceLifecycle(base).removeWorkspace({ workspaceId: 'W', name: 'Docs', storageMode, status: 'active' });
		const { message } = (base.confirm as ReturnType<typeof vi.fn>).mock.calls[0][0] as { message: string };
		expect(message.startsWith("Quorex will move Docs's Quorex data to the trash")).toBe(true);
		expect(message).not.toContain('cannot be undone');
	});

	it('passes the core\'s failure of a missing local workspace on unchanged', async () => {
		const { base } = host({
			invoke: async () => {
				throw new Error('Workspace root folder could not be resolved');
			}
		});
		await expect(new WorkspaceLifecycle(base).removeWorkspace({ workspaceId: 'W', name: 'Docs', storageMode: 'local', status: 'missing' })).rejects.toThrow(
			'Workspace root folder could not be resolved'
		);
		expect(base.refreshSummaries).not.toHaveBeenCalled();
		expect(base.dataRemoved).not.toHaveBeenCalled();
	});

	it('refusing the confirmation or closing the picker calls no command', async () => {
		const { base, calls } = host({ confirm: async () => false, pickFolder: async () => undefined });
		const lifecycle = new WorkspaceLifecycle(base);
		expect(await lifecycle.removeWorkspace({ workspaceId: 'W', name: 'Docs' })).toBe(false);
		expect(await lifecycle.locateMissingWorkspace({ workspaceId: 'W', name: 'Docs' })).toBe(false);
		expect(calls).toEqual([]);
	});

	it('moves portable data home and other data into the folder', async () => {
		const { base, calls } = host();
		const lifecycle = new WorkspaceLifecycle(base);
		await lifecycle.convertWorkspaceStorage({ name: 'A', rootPath: '/a', storageMode: 'portable' });
		await lifecycle.convertWorkspaceStorage({ name: 'B', rootPath: '/b', storageMode: 'local' });
		expect(calls).toEqual([
			['store_workspace_in_home_cmd', { path: '/a' }],
			['make_workspace_portable_cmd', { path: '/b' }]
		]);
	});
});

describe('discovery progress', () => {
	it('takes only the payloads of its own scan', () => {
		const start = { scannedDirs: 0, foundWorkspaces: 0, currentPath: null };
		const mine = nextDiscoveryProgress(start, 's1', { scanId: 's1', scannedDirs: 1200, foundWorkspaces: 2, currentPath: '/home/me/x' });
		expect(mine).toEqual({ scannedDirs: 1200, foundWorkspaces: 2, currentPath: '/home/me/x' });
		expect(nextDiscoveryProgress(mine, 's1', { scanId: 'other', scannedDirs: 9, foundWorkspaces: 9 })).toBe(mine);
	});
});
