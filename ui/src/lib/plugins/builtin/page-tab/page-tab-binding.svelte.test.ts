// A Page tab on a Workspace member follows the member by its id: moved by another program, the
// Page takes the new path (its title and its values) and tells the tab's state.
import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import type { PropertyDef } from '$lib/workspace/model/workspace-fields';
import type { WorkspaceChannel, WorkspaceOpenSnapshot } from '$lib/workspace/model/workspace-types';
import { WorkspaceRepository } from '$lib/workspace/interface/workspace-repository.svelte';
import { PageTabBinding } from './page-tab-binding.svelte';
import type { PageTabState } from './page-tab-state';

const title: PropertyDef = { id: 'ti', name: 'ti', displayName: 'Title', type: 'text', sortOrder: 0 };

function fakeCore() {
	const members = new Map([
		['a', '/ws/a.txt'],
		['b', '/ws/b.txt']
	]);
	const files = () => [...members].map(([id, path]) => ({ id, path, filename: path.slice(path.lastIndexOf('/') + 1) }));
	const handlers: Record<string, () => unknown> = {
		inspect_portable_workspace_cmd: () => ({ hasPortableBundle: false }),
		queue_workspace_reconcile_cmd: () => null,
		get_workspace_cells_cmd: () => ({
			cells: [{ workspaceId: 'w1', fileId: 'a', propertyId: 'ti', operation: 'set', value: { valueText: 'kept' }, mutationVersion: 1 }]
		}),
		get_workspace_open_snapshot_cmd: (): WorkspaceOpenSnapshot => ({
			descriptor: { workspaceId: 'w1', rootPath: '/ws' },
			schema: { version: 7, properties: [], defaultView: { sortBy: 'filename', sortDirection: 'asc' }, savedViews: [] },
			properties: [title],
			files: files()
		}),
		get_workspace_files_cmd: () => files()
	};
	const channel: WorkspaceChannel = {
		invoke: (async (name: string) => {
			const handler = handlers[name];
			return handler ? handler() : null;
		}) as WorkspaceChannel['invoke']
	};
	return { channel, members };
}

describe('a Page tab on a Workspace member', () => {
	it.each([
		['renamed by another program', '/ws/renamed.txt'],
		['moved by another program to a folder of its Workspace', '/ws/sub/a.txt']
	])('follows its member %s: title, values and the tab state', async (_how, to) => {
		const core = fakeCore();
		const repository = new WorkspaceRepository(core.channel);
		const binding = new PageTabBinding('p1', { channel: core.channel, repository }, () => [{ workspaceId: 'w1', path: '/ws' }]);
		const state: PageTabState = { subjectPath: '/ws/a.txt', workspaceId: 'w1', workspaceRootPath: '/ws', fileId: 'a', contentMode: 'page' } as PageTabState;
		const update = vi.fn();
		await binding.bind(state, update);
		expect(binding.status).toBe('ready');
		expect(binding.entry?.path).toBe('/ws/a.txt');

		core.members.set('a', to);
		await repository.refresh(binding.workspace.record!);
		flushSync();

		expect(binding.entry?.path).toBe(to);
		expect(binding.entry?.name).toBe(to.slice(to.lastIndexOf('/') + 1));
		expect(update).toHaveBeenCalledWith({ subjectPath: to });
		await vi.waitFor(() => expect(binding.workspace.getPropertyValue(binding.entry!.path, 'ti')?.valueText).toBe('kept'));
		binding.destroy();
	});
});
