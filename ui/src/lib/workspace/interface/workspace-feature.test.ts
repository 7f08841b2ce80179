// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ensureWorkspaceForAction, type WorkspaceActionPane } from './workspace-feature';

const ROOT = '/w/photos';

function fakePane(members: Record<string, string>, bound = true) {
	const invoke = vi.fn(async () => null);
	const manager = {
		workspacePath: bound ? ROOT : undefined,
		env: { channel: { invoke } },
		contains: (folder: string) => bound && (folder === ROOT || folder.startsWith(`${ROOT}/`)),
		isWorkspace: vi.fn(async () => true),
		initWorkspace: vi.fn(async () => true),
		fileIdForPath: (path: string) => members[path],
		getFileId: (path: string) => members[path],
		loadWorkspace: vi.fn(async () => {})
	};
	const pane = {
		workspace: manager,
		id: 'pane-1',
		currentPath: () => ROOT,
		refreshNavigation: vi.fn(async () => {}),
		promotePageTabs: vi.fn()
	} as unknown as WorkspaceActionPane;
	return { pane, manager, invoke };
}

describe('ensureWorkspaceForAction', () => {
	it('opens a member the bound Workspace Folder lists without a reconcile or a reload', async () => {
		const { pane, manager, invoke } = fakePane({ [`${ROOT}/a.jpg`]: 'id-a' });
		const result = await ensureWorkspaceForAction(pane, { path: `${ROOT}/a.jpg`, kind: 'file' }, 'Open Page', () => 'opened');
		expect(result).toBe('opened');
		expect(invoke).not.toHaveBeenCalled();
		expect(manager.loadWorkspace).not.toHaveBeenCalled();
		expect(pane.promotePageTabs).toHaveBeenCalledWith(ROOT);
	});

	it.each([
		['a file the snapshot does not list yet', { [`${ROOT}/a.jpg`]: 'id-a' }, true, `${ROOT}/new.jpg`],
		['a file of a folder not bound yet', {}, false, `${ROOT}/a.jpg`]
	])('reconciles and reloads for %s', async (_label, members, bound, path) => {
		const { pane, manager, invoke } = fakePane(members, bound);
		await ensureWorkspaceForAction(pane, { path, kind: 'file' }, 'Open Page', () => 'opened');
		expect(invoke).toHaveBeenCalledWith('reconcile_workspace_cmd', { path: ROOT, allowHashRecovery: false });
		expect(manager.loadWorkspace).toHaveBeenCalledWith(ROOT, { reconcile: 'skip', showLoading: false });
	});
});
