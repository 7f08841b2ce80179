// What the center and dock components reach through their context.
import { getContext, setContext } from 'svelte';
import type { DndItemData } from 'brenmoor-ui';
import {
	canPlaceInPosition,
	canPlaceRestoredCenterModule,
	type LayoutEventBus,
	type ModulePosition,
	type ModuleRegistryLike
} from '../deps';
import type { CenterOperations } from '../center/center-operations.svelte';
import type { ModuleManager } from '../modules/module-manager.svelte';
import type { PaneContext } from '../center/pane-context.svelte';
import type { FolderDisplayIdentitySources } from '$lib/explorer/folder-identity';
import type { PathBarHost } from '$lib/explorer/pathbar/path-bar-host';
import type { WindowMenuOpener } from '$lib/app/menus/window-menu-opener';

export type OpenMenu = (items: unknown[], x: number, y: number, options?: { ariaLabel?: string }) => void;

export interface LayoutViewRuntime {
	ops: CenterOperations;
	modules: ModuleManager;
	registry: ModuleRegistryLike;
	events?: Pick<LayoutEventBus, 'on' | 'requestLayoutSettled'>;
	openMenu?: OpenMenu;
	/** The plug-in interface registered under a provider id, for its tab-bar menu items. */
	pluginApi?: (providerId: string) => unknown;
	/** Whether the core object finished restoring the window. */
	isReady?: () => boolean;
	/** The component runtime of the installed plug-in bundle behind a module type, if any. */
	componentRuntime?: (type: string) => { mount: (...args: unknown[]) => unknown; unmount: (...args: unknown[]) => unknown } | undefined;
	/** The left dock's footer buttons. */
	openSettings?: () => void;
	openHelp?: () => void;
	/** Where an Explorer tab's folder identity comes from: favourites, Workspace Folders, drives… */
	folderSources?: (pane: PaneContext) => FolderDisplayIdentitySources;
	/** The window buttons, drawn on systems whose windows have no title bar of their own. */
	windowChrome?: WindowChrome;
	/** The updater's badge in the left dock's footer. */
	updateBadge?: UpdateBadgeSource;
	/** What each Explorer pane's path bar draws from. */
	pathBar?: PathBarHost;
	/** The explorer's file drag, once it exists; tabs ask it before acting as drop targets. */
	fileDrag?: ExplorerFileDragService;
}

export interface WindowChrome {
	platform(): 'macos' | 'windows' | 'linux';
	bridge: WindowControlsBridge;
	/** The window menu, drawn beside the window buttons. */
	menu?: WindowMenuOpener;
}

/** What the window buttons need of the core's channel. */
export interface WindowControlsBridge {
	invokePlugin<T>(plugin: string, command: string, args?: Record<string, unknown>): Promise<T>;
	windowLabel(): string | undefined;
}

export interface UpdateBadgeSource {
	readonly visible: boolean;
	readonly version: string | null;
	open(): void;
}

/** The explorer's own file drag, as a tab that accepts dropped files sees it. */
export interface ExplorerFileDragService {
	readonly isDragging: boolean;
	/** Whether the drag hovers this tab (which it finds through the tab's `data-tab-drop-target`). */
	isTabDropTarget(tabId: string): boolean;
	/** Document drags of the explorer's file type over and onto a tab. */
	isFileDrag(event: DragEvent): boolean;
	handleDocumentDragOver(event: DragEvent, target: { type: 'tab'; tabId: string }): void;
	handleDocumentDrop(event: DragEvent, target: { type: 'tab'; tabId: string }): unknown;
}

const KEY = Symbol('quorex.layout.view-runtime');

export function setLayoutViewRuntime(runtime: LayoutViewRuntime): void {
	setContext(KEY, runtime);
}

export function getLayoutViewRuntime(): LayoutViewRuntime {
	const runtime = getContext<LayoutViewRuntime | undefined>(KEY);
	if (!runtime) throw new Error('Layout view used outside its runtime');
	return runtime;
}

export const PLACEMENT_SCOPE = 'module-placement';

export type ModulePlacementDragPayload =
	| { kind: 'explorer'; tabId: string; source: { host: 'center'; groupId: string } }
	| {
			kind: 'module';
			instanceId: string;
			moduleType: string;
			source:
				| { host: 'center'; groupId: string; tabId: string }
				| { host: 'panel'; position: 'left' | 'right' | 'bottom'; groupId: string };
	  };

export function placementDragData(
	payload: ModulePlacementDragPayload,
	ghost: { icon?: string; label: string }
): DndItemData {
	return {
		id: payload.kind === 'explorer' ? payload.tabId : payload.instanceId,
		scope: PLACEMENT_SCOPE,
		ghost,
		placement: payload
	};
}

export function placementPayload(item: DndItemData | null | undefined): ModulePlacementDragPayload | undefined {
	const payload = item?.placement as ModulePlacementDragPayload | undefined;
	if (!payload || (payload.kind !== 'explorer' && payload.kind !== 'module')) return undefined;
	return payload;
}

export function canPlacePayload(
	payload: ModulePlacementDragPayload | undefined,
	position: ModulePosition,
	canPlace: (type: string, position: ModulePosition) => boolean
): boolean {
	if (!payload) return false;
	if (payload.kind === 'explorer') return position === 'center';
	return canPlace(payload.moduleType, position);
}

/** The placement test of the center: unknown modules may still move between groups. */
export function centerPlacementTest(registry: ModuleRegistryLike) {
	return (type: string, position: ModulePosition) =>
		position === 'center' ? canPlaceRestoredCenterModule(registry, type) : canPlaceInPosition(registry, type, position);
}

export function moduleSurfaceRemountKey(
	registry: ModuleRegistryLike,
	instance: { id: string; type: string; state?: unknown }
): string {
	const identity = registry.getModuleByType(instance.type)?.getCenterTabIdentity?.(instance.state);
	return identity ?? instance.id;
}
