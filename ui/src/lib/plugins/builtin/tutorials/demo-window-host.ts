// The demo's view of this window's core: its commands, tabs and home folder.
import { getCore } from '$lib/app/core.svelte';
import { setNavigatorSectionVisible } from '$lib/explorer/navigator/navigator-sections';
import type { DemoHost, DemoTab } from './workspaces-demo.handlers';

interface CenterTabs {
	tabsArray: DemoTab[];
	activeTab?: DemoTab;
	switchToTab(id: string): void;
	createTab(path?: string): DemoTab;
	closeTab(id: string): Promise<void>;
}

export function coreDemoHost(): DemoHost {
	const core = getCore();
	const tabs = () => core.explorerPanes as unknown as CenterTabs | null;
	return {
		invoke: core.bridge.invoke,
		homePath: () => core.systemPaths.home || null,
		openFolder: async (path) => ((await core.center?.openExternalLocation(path)) as DemoTab | undefined) ?? null,
		tabs: () => tabs()?.tabsArray ?? [],
		activeTab: () => tabs()?.activeTab,
		switchToTab: (id) => tabs()?.switchToTab(id),
		createTab: (path) => {
			const center = tabs();
			if (!center) throw new Error('The centre tabs are not available in this window');
			return center.createTab(path);
		},
		closeTab: async (id) => tabs()?.closeTab(id),
		openFileTab: async (path, originatingPaneId) => ((await core.center?.openFileTab(path, { originatingPaneId })) as { id: string } | undefined) ?? null,
		refreshWorkspaceSummaries: async () => {
			await core.state.refreshWorkspaceFolderSummaries().catch(() => {});
		},
		showWorkspacesSection: () => setNavigatorSectionVisible(core.state, 'collections', true).catch(() => {})
	};
}
