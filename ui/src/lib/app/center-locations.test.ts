// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { CenterOperations } from '$lib/layout';
import { ModuleRegistry, PreviewRegistry, builtinModuleProviders } from '$lib/plugins';
import { helpModuleProvider } from '$lib/plugins/builtin/help';
import { CenterLocations, relocatePath, type PageTabState } from './center-locations';
import { WorkspaceMembers } from './workspace-members';

function setup(previews = new PreviewRegistry(), finalizer?: { finalizeProviderPath(id: string, path: string): Promise<boolean> }) {
	const registry = new ModuleRegistry();
	for (const p of [...builtinModuleProviders(), helpModuleProvider]) registry.register(p);
	const ops = new CenterOperations({
		registry,
		modules: { findModule: () => undefined } as never,
		requestFrame: () => 0,
		cancelFrame: () => {}
	} as never);
	return { ops, center: new CenterLocations(ops, previews, undefined, finalizer) };
}

const subject = (tab: { moduleInstance?: { state?: unknown } }) => (tab.moduleInstance!.state as PageTabState).subjectPath;

describe('page tabs', () => {
	it('opens one page tab per path, also for a Windows path in other letter case', async () => {
		const { ops, center } = setup();
		const first = await center.openFileTab('C:\\Docs\\Readme.md');
		ops.createTab('/tmp');
		const again = await center.openFileTab('c:\\docs\\README.md');
		expect(again).toBe(first);
		expect(ops.activeTab).toBe(first);
		expect(center.pageTabs()).toHaveLength(1);
	});

	it('keys member tabs by id: two openings by id give one tab, and a path-only tab takes on the id', async () => {
		const { center } = setup();
		const byPath = await center.openFileTab('/w/a.txt');
		const member = { workspaceId: 'W', workspaceRootPath: '/w', fileId: 'F', subjectPath: '/w/a.txt' };
		const first = await center.openPageTab(member);
		expect(first).toBe(byPath);
		// The member moved: the same id still finds its tab.
		const again = await center.openPageTab({ ...member, subjectPath: '/w/moved/a.txt' });
		expect(again).toBe(first);
		expect(center.pageTabs()).toHaveLength(1);
		expect(first.moduleInstance!.state).toMatchObject({ fileId: 'F', contentMode: 'page', subjectPath: '/w/moved/a.txt' });
	});

	it.each([
		['C:\\Work\\a.md', 'C:\\Jobs\\a.md'],
		['C:\\Workshop\\b.md', 'C:\\Workshop\\b.md'],
		['C:\\Work', 'C:\\Jobs']
	])('renaming C:\\Work to C:\\Jobs moves %s to %s', (path, expected) => {
		expect(relocatePath(path, 'C:\\Work', 'C:\\Jobs')).toBe(expected);
	});

	it('relocates page tabs under a renamed folder', async () => {
		const { center } = setup();
		const inside = await center.openFileTab('/work/a.md');
		// A second tab of its own, not one that takes the first one's place.
		const beside = await center.openFileTab('/workshop/b.md', { skipReplacement: true });
		center.relocatePageTabPaths('/work', '/jobs');
		expect(subject(inside)).toBe('/jobs/a.md');
		expect(subject(beside)).toBe('/workshop/b.md');
	});

	it('opens a second file over an unchanged active Page tab, and beside a pinned one', async () => {
		const { center, ops } = setup();
		const first = await center.openFileTab('/work/a.md');
		const second = await center.openFileTab('/work/b.md');
		expect(second).toBe(first);
		expect(subject(first)).toBe('/work/b.md');
		ops.pinTab(first.id);
		const third = await center.openFileTab('/work/c.md');
		expect(third).not.toBe(first);
		expect(subject(first)).toBe('/work/b.md');
	});

	it('tells whether a presented page tab shows a path in file mode', async () => {
		const { center, ops } = setup();
		const tab = await center.openFileTab('/work/a.jpg');
		expect(center.presentsFileInPageTab('/work/a.jpg')).toBe(true);
		expect(center.presentsFileInPageTab('/work/b.jpg')).toBe(false);
		// Page mode is not the file's surface.
		center.updatePageTabState(tab.moduleInstance!.id, { contentMode: 'page' });
		expect(center.presentsFileInPageTab('/work/a.jpg')).toBe(false);
		center.updatePageTabState(tab.moduleInstance!.id, { contentMode: 'file' });
		// A tab behind another in its group is not presented.
		ops.createTab('/tmp');
		expect(center.presentsFileInPageTab('/work/a.jpg')).toBe(false);
	});

	it('fails on pane managers when no Explorer pane is active', async () => {
		const { center } = setup();
		await center.openFileTab('/a.md');
		expect(() => center.navigation).toThrow('No active pane - navigation accessed before initialization');
	});
});

describe('re-binding a page tab to another provider', () => {
	const pageProvider = (id: string) => ({
		type: 'preview' as const,
		id,
		name: id,
		extensions: ['md'],
		surface: (() => null) as never,
		destinations: { pageTab: true }
	});

	it.each([
		['lets go of its edits', true, 'quorex.text.preview'],
		['keeps unsaved edits', false, 'quorex.markdown.preview']
	])('switches only when the old provider %s', async (_what, answer, expected) => {
		const previews = new PreviewRegistry();
		previews.register({ ...pageProvider('quorex.markdown.preview'), priority: 75 });
		previews.register({ ...pageProvider('quorex.text.preview'), priority: 50 });
		const finalizeProviderPath = vi.fn(async () => answer);
		const { center } = setup(previews, { finalizeProviderPath });
		const tab = await center.openFileTab('/w/a.md');
		expect((tab.moduleInstance!.state as PageTabState).previewProviderId).toBe('quorex.markdown.preview');
		const again = await center.openFileTab('/w/a.md', { previewProviderId: 'quorex.text.preview' });
		expect(again).toBe(tab);
		expect(finalizeProviderPath).toHaveBeenCalledWith('quorex.markdown.preview', '/w/a.md');
		expect((tab.moduleInstance!.state as PageTabState).previewProviderId).toBe(expected);
	});

	it('asks nothing when the provider stays', async () => {
		const previews = new PreviewRegistry();
		previews.register(pageProvider('quorex.markdown.preview'));
		const finalizeProviderPath = vi.fn(async () => false);
		const { center } = setup(previews, { finalizeProviderPath });
		await center.openFileTab('/w/a.md');
		await center.openFileTab('/w/a.md', { focusEditor: true });
		expect(finalizeProviderPath).not.toHaveBeenCalled();
	});
});

describe('external locations', () => {
	it('a new-tab disposition always creates a tab', async () => {
		const { ops, center } = setup();
		const existing = ops.createTab('/data');
		await existing.pane?.navigation.navigateTo('/data');
		const opened = await center.openExternalLocation('/data', { disposition: 'new-tab' });
		expect(opened).not.toBe(existing);
	});

	it('prefers an Explorer already at the path, then reuses an unpinned one, never a pinned one', async () => {
		const { ops, center } = setup();
		const pinned = ops.createTab('/p');
		await pinned.pane!.navigation.navigateTo('/p');
		ops.pinTab(pinned.id);
		const atData = ops.createTab('/data');
		await atData.pane!.navigation.navigateTo('/data');
		expect(await center.openExternalLocation('/data/')).toBe(atData);
		const reused = await center.openExternalLocation('/elsewhere');
		expect(reused).toBe(atData);
		expect(reused.pane!.currentPath).toBe('/elsewhere');
		expect(pinned.pane!.currentPath).toBe('/p');
	});
});

describe('help tab', () => {
	it('switching to the developer set from another tab opens Help and switches it', async () => {
		const { ops, center } = setup();
		ops.createTab('/tmp');
		await center.setHelpDocSet('developer');
		const help = ops.activeTab!;
		expect(help.moduleInstance!.type).toBe('quorex.module.help');
		expect(help.moduleInstance!.state).toMatchObject({ docSet: 'developer', slugsBySet: { user: '' } });
		await center.setHelpTabSlug('sdk/plugin-api');
		await center.setHelpDocSet('user');
		await center.setHelpDocSet('developer');
		expect(help.moduleInstance!.state).toMatchObject({ docSet: 'developer', slug: 'sdk/plugin-api' });
		await expect(center.openHelpTab('get-started')).resolves.toBe(help);
	});
});

describe('Workspace Folder members', () => {
	const ROOT = '/home/ada/Notes';
	const files = [
		// get_workspace_files_cmd's entries as the core writes them.
		{ id: 'm-1', path: `${ROOT}/plan.md`, filename: 'plan.md', fileSize: 4, modifiedAt: 1, createdAt: 2, status: 'active', isDir: false, isChildWorkspace: false },
		{ id: 'm-2', path: `${ROOT}/Drafts`, filename: 'Drafts', fileSize: 4096, modifiedAt: null, createdAt: 2, status: 'active', isDir: true, isChildWorkspace: false }
	];
	// The core as it is until the Workspace commands land, and as it will answer once they do.
	const missingCommands = async (name: string) => {
		throw `Command ${name} not found`;
	};
	const workspaceCommands = async (name: string, args?: Record<string, unknown>) => {
		if (name === 'resolve_workspace_nav_context_cmd') return args?.path === ROOT ? { workspaceRoot: ROOT } : null;
		if (name === 'get_workspace_id_cmd') return 'ws-1';
		if (name === 'get_workspace_files_cmd') return files;
		throw `Command ${name} not found`;
	};

	function withWorkspaces(invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>) {
		const { ops } = setup();
		const center = new CenterLocations(ops, new PreviewRegistry(), new WorkspaceMembers(invoke as never));
		return { ops, center };
	}

	async function explorerAt(ops: CenterOperations, path: string) {
		const tab = ops.createTab(path);
		await tab.pane!.navigation.navigateTo(path);
		return tab;
	}

	it('opening a file of a pane’s Workspace Folder gives a member page tab', async () => {
		const { ops, center } = withWorkspaces(workspaceCommands);
		await explorerAt(ops, '/tmp');
		await explorerAt(ops, ROOT);
		const tab = await center.openFileTab(`${ROOT}/plan.md`);
		expect(tab.moduleInstance!.state).toMatchObject({
			subjectPath: `${ROOT}/plan.md`,
			workspaceId: 'ws-1',
			workspaceRootPath: ROOT,
			fileId: 'm-1',
			subjectIsDir: false,
			contentMode: 'file'
		});
	});

	it.each([
		['the core lacks the Workspace commands', missingCommands],
		['the file is no member', workspaceCommands]
	])('opens by path alone when %s', async (_, invoke) => {
		const { ops, center } = withWorkspaces(invoke);
		await explorerAt(ops, ROOT);
		const path = invoke === missingCommands ? `${ROOT}/plan.md` : `${ROOT}/other.md`;
		const tab = await center.openFileTab(path);
		const state = tab.moduleInstance!.state as PageTabState;
		expect(state.subjectPath).toBe(path);
		expect(state).not.toHaveProperty('workspaceId');
		expect(state).not.toHaveProperty('fileId');
	});

	it('promotes page tabs opened by path to member tabs, once', async () => {
		const { ops, center } = withWorkspaces(workspaceCommands);
		const plan = await center.openFileTab(`${ROOT}/plan.md`);
		const outside = await center.openFileTab('/tmp/x.md', { skipReplacement: true });
		const save = vi.spyOn(ops, 'scheduleLayoutSave');
		await center.promotePageTabsForWorkspace({ workspaceId: 'ws-1', rootPath: ROOT });
		expect(plan.moduleInstance!.state).toMatchObject({ workspaceId: 'ws-1', workspaceRootPath: ROOT, fileId: 'm-1', subjectIsDir: false });
		expect(outside.moduleInstance!.state).not.toHaveProperty('fileId');
		expect(save).toHaveBeenCalledTimes(1);
		await center.promotePageTabsForWorkspace({ workspaceId: 'ws-1', rootPath: ROOT });
		expect(save).toHaveBeenCalledTimes(1);
	});

	it.each([
		['the core lacks the Workspace commands', { workspaceId: 'ws-1', rootPath: ROOT }, missingCommands],
		['the workspace has no id', { rootPath: ROOT }, workspaceCommands],
		['the workspace has no root', { workspaceId: 'ws-1', files }, workspaceCommands]
	])('promotes nothing when %s', async (_, workspace, invoke) => {
		const { ops, center } = withWorkspaces(invoke);
		const plan = await center.openFileTab(`${ROOT}/plan.md`);
		const before = plan.moduleInstance!.state;
		const save = vi.spyOn(ops, 'scheduleLayoutSave');
		await center.promotePageTabsForWorkspace(workspace);
		expect(plan.moduleInstance!.state).toEqual(before);
		expect(save).not.toHaveBeenCalled();
	});
});
