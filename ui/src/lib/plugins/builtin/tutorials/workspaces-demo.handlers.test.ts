// @vitest-environment node
import { lstat, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { DEMO_MARKER_TEXT, NO_FREE_DEMO_NAME } from './demo-folder';
import { createAndSeedDemoWorkspace, setWorkspacesDemoHost, type DemoHost } from './workspaces-demo.handlers';

let home = '';
let calls: string[] = [];

/** The core's commands over the real temporary home, recording each call that changes something. */
function host(): DemoHost {
	const invoke = async <T>(name: string, args: Record<string, unknown> = {}): Promise<T> => {
		const p = args.path as string;
		if (name === 'get_path_entry_cmd') {
			const s = await lstat(p);
			return { is_dir: s.isDirectory(), is_file: s.isFile(), is_symlink: s.isSymbolicLink() } as T;
		}
		if (name === 'read_text_file_cmd') return (await readFile(p, 'utf8')) as T;
		calls.push(`${name} ${p ?? args.workspaceId ?? ''}`);
		if (name === 'get_workspace_id_cmd') return 'ws-1' as T;
		if (name === 'create_directory_cmd') throw `Path already exists: ${p}`;
		return null as T;
	};
	const pane = { id: 'p', currentPath: home, explorer: {}, navigation: { navigateTo: async () => {} } };
	return {
		invoke,
		homePath: () => home,
		openFolder: async () => ({ id: 't', isFileExplorer: true, pane: pane as never }),
		tabs: () => [],
		activeTab: () => undefined,
		switchToTab: () => {},
		createTab: () => ({ id: 't' }),
		closeTab: async () => {},
		openFileTab: async () => null,
		refreshWorkspaceSummaries: async () => void calls.push('refresh summaries'),
		showWorkspacesSection: async () => void calls.push('show workspaces')
	};
}

beforeEach(async () => {
	home = await mkdtemp(path.join(tmpdir(), 'demo-run-'));
	calls = [];
	setWorkspacesDemoHost(host());
});
afterEach(async () => {
	setWorkspacesDemoHost(null);
	await rm(home, { recursive: true, force: true });
});

describe('the demo action on the home folder', () => {
	it('with every name the user’s, says so and writes nothing', async () => {
		for (const name of ['Quorex Demo', ...Array.from({ length: 98 }, (_, i) => `Quorex Demo ${i + 2}`)]) await mkdir(path.join(home, name));
		await expect(createAndSeedDemoWorkspace()).rejects.toThrow(NO_FREE_DEMO_NAME);
		expect(calls).toEqual([]);
	});

	it('clears an earlier demo (its Workspace data, then the Trash) before making the folder again; a failure is the core’s own message', async () => {
		await mkdir(path.join(home, 'Quorex Demo'));
		await writeFile(path.join(home, 'Quorex Demo', '.quorex-demo'), DEMO_MARKER_TEXT);
		const demo = path.join(home, 'Quorex Demo');
		await expect(createAndSeedDemoWorkspace()).rejects.toBe(`Path already exists: ${demo}`);
		expect(calls).toEqual([`get_workspace_id_cmd ${demo}`, 'remove_workspace_cmd ws-1', 'refresh summaries', `delete_file_cmd ${demo}`, `create_directory_cmd ${demo}`]);
	});
});
