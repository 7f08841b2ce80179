// The interface's layout runtime: the center split tree and its tabs, Layouts, the docks.
export * from './deps';
export * from './center/center-layout.logic';
export { CenterLayoutManager, type CenterSnapshot } from './center/center-manager.svelte';
export { CenterTabRouter, type CenterTabOpenOptions, type CenterTabOutcome, type CenterTabRouterHost } from './center/center-router';
export {
	CenterOperations,
	hydrateWithConcurrency,
	resolveNewLayoutStartPath,
	createDefaultCenterSnapshot,
	type CenterOperationsHost,
	type CenterReplacementHooks
} from './center/center-operations.svelte';
export {
	TabContext,
	TabDirectoryHost,
	type CenterTabSnapshot,
	type ExplorerTabSnapshot,
	type ModuleTabSnapshot,
	type DirectoryRuntimeLike,
	type TabEnvironment
} from './center/tab-context.svelte';
export { PaneContext, PaneView, TERMINAL_PANEL_ID, type PaneSnapshot, type PaneEnvironment, type PaneOptions } from './center/pane-context.svelte';
export * from './layouts/layout-snapshot';
export * from './layouts/layout-manager.svelte';
export * from './modules/dock-arrangement';
export { ModuleManager, type ModuleManagerHost, type ModuleLocation, type SplitPlacement } from './modules/module-manager.svelte';
export * from './view/runtime';
export { default as LayoutWorkbench } from './view/LayoutWorkbench.svelte';
export { default as CenterSplitTree } from './view/CenterSplitTree.svelte';
export { default as ModulePanel } from './view/ModulePanel.svelte';
export { default as DeferredModuleSurface } from './view/DeferredModuleSurface.svelte';
export { buildCenterTabMenu, buildNewTabMenuItems } from './view/center-menus';
export { buildAddModuleMenuItems, buildPanelModuleTabContextMenu, getModuleTabBarMenuItems } from './view/dock-menus';
export { createLayoutRuntime, type LayoutRuntime, type LayoutRuntimeDeps } from './layout-runtime';
export * from './views/saved-view-state.svelte';
export * from './views/pane-saved-views.svelte';
export { attachLayoutRuntime, layoutConfigFrom, type LayoutCoreLike, type LayoutPreferencesSource } from './core-attach';
export { promptLayoutSaveFailure, buildLayoutIdentityMenuItem, runLayoutOperation } from './layouts/layout-dialogs';
