import { describe, expect, it, vi } from 'vitest';
import type { Core } from '$lib/app/core.svelte';
import { makeFileEntry } from '$lib/explorer/file-entry';
import type { CommandPane } from '$lib/plugins/builtin/commands/host';
import { workspaceDiscoveryFor, workspacePagesFor } from './workspace-command-hooks';

function fakeCore() {
	const known: { path: string; name: string }[] = [];
	const core = {
		bridge: {
			invoke: vi.fn(async (name: string, args?: { path?: string }) => {
				if (name === 'get_workspace_schema_cmd') return { name: ` Library of ${args?.path} ` };
				if (name === 'get_workspace_id_cmd') return `id:${args?.path}`;
				return null;
			})
		},
		state: {
			get knownCollections() {
				return known;
			},
			setKnownWorkspaces: vi.fn(async (entries: { path: string; name: string }[]) => void known.splice(0, known.length, ...entries)),
			refreshWorkspaceFolderSummaries: vi.fn(async () => {})
		},
		center: { openPageTab: vi.fn(async (_options: unknown) => {}) }
	};
	return { core, known };
}

// Each hook's first call: its code loads with it, and the call runs once it is in.
describe("the commands' Workspace hooks, called before their code is in", () => {
	it('"Refresh Workspaces" registers each discovered folder under its schema name, then refreshes the summaries', async () => {
		const { core, known } = fakeCore();
		await workspaceDiscoveryFor(core as unknown as Core).mergeDiscoveredWorkspacePaths({} as CommandPane, ['/a', '/b']);
		expect(known.map(({ path, name }) => [path, name])).toEqual([
			['/a', 'Library of /a'],
			['/b', 'Library of /b']
		]);
		expect(core.state.refreshWorkspaceFolderSummaries).toHaveBeenCalled();
	});

	it.each([
		['a pane in a Workspace Folder opens the entry\'s Page', true],
		['a pane without one opens nothing', false]
	])('"Open Page": %s', async (_, inWorkspace) => {
		const { core } = fakeCore();
		const workspaceManager = { contains: () => true, workspacePath: '/w', workspaceId: 'ws', fileIdForPath: () => undefined, resolveFileId: async () => 'f1' };
		const pane = { id: 'p1', currentPath: '/w', navigation: { refresh: async () => {} }, explorer: inWorkspace ? { workspaceManager } : null };
		const opened = await workspacePagesFor(core as unknown as Core).openPageForFile(pane as unknown as CommandPane, makeFileEntry('notes', '/w/notes', { is_dir: true }));
		expect(opened).toBe(inWorkspace);
		expect(core.center.openPageTab.mock.calls.map(([options]) => options)).toEqual(
			inWorkspace ? [expect.objectContaining({ workspaceId: 'ws', fileId: 'f1', subjectPath: '/w/notes', subjectIsDir: true, originatingPaneId: 'p1' })] : []
		);
	});
});
