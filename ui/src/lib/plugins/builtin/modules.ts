import { getCore } from '$lib/app/core.svelte';
import type { Component } from 'svelte';
import { confirmClosePageTab, isPageTabDirty, isPageTabReplaceable, pageTabKeepsSurface } from '$lib/preview/page-tab-close.logic';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { buildPagePanelMenu, buildPageTabMenu } from './page-tab/page-tab-provider-menu';
import { loadPageTabModule } from './page-tab/page-code';
import { defaultPageTabState, pageTabStateKey, pageTabTitle, withoutLegacyPageTabHeaderState } from './page-tab/page-tab-state';
import type { ModulePosition, ModuleProvider, QuorexPlugin } from '../types';
import type { WorkspaceTagIndexService } from '$lib/workspace/tags/workspace-tag-index.svelte';

const DOCKS: ModulePosition[] = ['left', 'right', 'bottom'];

const BUILTIN_MODULES: [string, string, ModulePosition[], ModulePosition, boolean][] = [
	['quorex.module.preview', 'File', DOCKS, 'right', false],
	['quorex.module.page', 'Page', DOCKS, 'right', false],
	['quorex.module.raw-metadata', 'Raw Metadata', DOCKS, 'right', false],
	['quorex.module.workspace-list', 'Workspaces', DOCKS, 'left', false],
	['quorex.module.property-browser', 'Property Browser', DOCKS, 'left', false],
	['quorex.module.page-tab', 'Page', ['center'], 'center', true]
];

// The File and Raw Metadata panels, the Page and its editors load when first drawn.
const PreviewModule = lazyComponent(() => import('$lib/preview/PreviewModule.svelte'));
const RawMetadataModule = lazyComponent(() => import('$lib/metadata/RawMetadataModule.svelte'));
const PageTabModule = lazyComponent(loadPageTabModule);
const PagePanelModule = lazyComponent(() => import('./page/PagePanelModule.svelte'));
const WorkspacesPanel = lazyComponent(() => import('./workspace-list/WorkspacesPanel.svelte'));
// The Property Browser's index and stored preferences are read from the moment the panel is chosen or first drawn, beside the loading of its code.
const PropertyBrowserPanel = lazyComponent(() => {
	readPropertyBrowserIndexAhead();
	return import('./property-browser/PropertyBrowserPanel.svelte');
});

/** The component each built-in module draws. */
const BUILT_COMPONENTS: Record<string, Component<any>> = {
	'quorex.module.preview': PreviewModule,
	'quorex.module.page-tab': PageTabModule,
	'quorex.module.page': PagePanelModule,
	'quorex.module.workspace-list': WorkspacesPanel,
	'quorex.module.property-browser': PropertyBrowserPanel,
	'quorex.module.raw-metadata': RawMetadataModule
};

/** The built-in panel modules. The Navigator is a plug-in of its own. */
export function builtinModuleProviders(): ModuleProvider[] {
	return BUILTIN_MODULES.map(([id, name, allowedPositions, defaultPosition, allowMultiple]): ModuleProvider => {
		const provider: ModuleProvider = {
			type: 'module',
			id,
			name,
			allowedPositions,
			defaultPosition,
			allowMultiple,
			component: BUILT_COMPONENTS[id],
			getTabTitle: () => name
		};
		if (id === 'quorex.module.page-tab') {
			// One tab per member (by id, else by path); closing one waits for its preview's and note's edits.
			provider.requiresRemount = true;
			provider.statePaths = ['subjectPath', 'workspaceRootPath'];
			provider.getDefaultState = defaultPageTabState;
			provider.getCenterTabIdentity = (state) => pageTabStateKey(withoutLegacyPageTabHeaderState(state));
			// An active, unpinned Page tab without unsaved edits takes the next Page opened over it.
			provider.canReplaceCenterTab = (state) => isPageTabReplaceable(withoutLegacyPageTabHeaderState(state ?? {}) as never);
			provider.isTabDirty = (state) => isPageTabDirty(withoutLegacyPageTabHeaderState(state ?? {}) as never);
			provider.keepsSurface = (state) => pageTabKeepsSurface(withoutLegacyPageTabHeaderState(state ?? {}) as never);
			provider.finalizeCenterTab = (instance) => confirmClosePageTab(((instance as { state?: object }).state ?? {}) as never);
			provider.getTabTitle = (state) => pageTabTitle(state, showExtensions());
			provider.getTabBarMenuItems = (instance) => buildPageTabMenu(instance as { id?: string; state?: unknown });
		}
		if (id === 'quorex.module.page') provider.getTabBarMenuItems = () => buildPagePanelMenu();
		if (id === 'quorex.module.property-browser') provider.prepare = readPropertyBrowserIndexAhead;
		return provider;
	});
}

export const builtinModulesPlugin = (): QuorexPlugin => ({
	id: 'quorex.builtin.modules',
	name: 'Built-in modules',
	version: '1.0.0',
	providers: builtinModuleProviders()
});

function readPropertyBrowserIndexAhead(): void {
	void import('./property-browser/stored-preferences').then((m) => m.readStoredPreferencesAhead()).catch(() => {});
	try {
		const index = getCore().features.workspaceTagIndex as WorkspaceTagIndexService | undefined;
		index?.ensureAllWorkspacesTagIndexFresh().catch(() => {});
	} catch {
		// No window core (a test's own mount): the panel reads the index as it mounts.
	}
}

function showExtensions(): boolean {
	try {
		return getCore().config.showFileExtensions;
	} catch {
		return true;
	}
}
