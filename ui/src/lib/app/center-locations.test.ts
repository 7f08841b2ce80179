import { describe, expect, it } from 'vitest';
import { CenterOperations } from '$lib/layout';
import { ModuleRegistry, PreviewRegistry, builtinModuleProviders } from '$lib/plugins';
import { CenterLocations, relocatePath, type PageTabState } from './center-locations';

function setup() {
	const registry = new ModuleRegistry();
	for (const p of builtinModuleProviders()) registry.register(p);
	const ops = new CenterOperations({
		registry,
		modules: { findModule: () => undefined } as never,
		requestFrame: () => 0,
		cancelFrame: () => {}
	} as never);
	return { ops, center: new CenterLocations(ops, new PreviewRegistry()) };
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
		const beside = await center.openFileTab('/workshop/b.md');
		center.relocatePageTabPaths('/work', '/jobs');
		expect(subject(inside)).toBe('/jobs/a.md');
		expect(subject(beside)).toBe('/workshop/b.md');
	});

	it('fails on pane managers when no Explorer pane is active', async () => {
		const { center } = setup();
		await center.openFileTab('/a.md');
		expect(() => center.navigation).toThrow('No active pane - navigation accessed before initialization');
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
