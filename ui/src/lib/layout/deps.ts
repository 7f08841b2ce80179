// What the layout runtime needs from the rest of the interface. The core object supplies
// these; tests supply small fakes.

export type Invoke = <T>(name: string, args?: Record<string, unknown>, options?: { keepalive?: boolean }) => Promise<T>;

export type ModulePosition = 'left' | 'right' | 'bottom' | 'center';
export type DockPosition = Exclude<ModulePosition, 'center'>;

export type LayoutSettledReason =
	| 'center-divider'
	| 'center-structure'
	| 'panel-resize'
	| 'panel-structure'
	| 'panel-transition'
	| 'window-resize'
	| 'window-restore';

export interface Subscription {
	unsubscribe(): void;
}

/** The window's event bus, as far as the layout runtime uses it. */
export interface LayoutEventBus {
	emit(id: string, payload: unknown): void;
	on(id: string, handler: (payload: unknown) => void): Subscription;
	requestLayoutSettled(reason: LayoutSettledReason, affectedIds?: readonly string[]): void;
}

export interface ModuleInstance {
	id: string;
	type: string;
	title?: string;
	state?: unknown;
}

export interface MenuItemLike {
	id?: string;
	label?: string;
	type?: string;
	[key: string]: unknown;
}

/** A panel-module provider as registered by a plug-in. */
export interface ModuleProvider {
	type?: 'module';
	id: string;
	name: string;
	icon?: string;
	allowedPositions?: ModulePosition[];
	defaultPosition?: ModulePosition;
	component?: unknown;
	allowMultiple?: boolean;
	requiresRemount?: boolean;
	getDefaultState?: () => unknown;
	/** Called as the module is chosen to be added, before it is drawn. */
	prepare?: () => void;
	getTabTitle?: (state: unknown) => string | undefined;
	getTabIcon?: (state: unknown) => string | undefined;
	getCenterTabIdentity?: (state: unknown) => string | null | undefined;
	canReplaceCenterTab?: (currentState: unknown, requestedState: unknown) => boolean;
	/** True while the center tab holds unsaved edits. */
	isTabDirty?: (state: unknown) => boolean;
	/** True while the tab's surface holds unsaved work of its own: it stays drawn, hidden, behind another tab of its group. */
	keepsSurface?: (state: unknown) => boolean;
	finalizeCenterTab?: (instance: ModuleInstance) => Promise<boolean> | boolean;
	getTabBarMenuItems?: (instance: ModuleInstance, api: unknown) => unknown[];
}

/** The module registry of the plug-in system. */
export interface ModuleRegistryLike {
	getModuleByType(type: string): ModuleProvider | undefined;
	getModulesForPosition(position: ModulePosition): ModuleProvider[];
}

export const MODULE_TYPE_PREFIX = 'quorex.module.';

export function shortModuleType(type: string): string {
	return type.startsWith(MODULE_TYPE_PREFIX) ? type.slice(MODULE_TYPE_PREFIX.length) : type;
}

export function sameModuleType(a: string, b: string): boolean {
	return shortModuleType(a) === shortModuleType(b);
}

export function allowsMultiple(registry: ModuleRegistryLike, type: string): boolean {
	return registry.getModuleByType(type)?.allowMultiple === true;
}

export function canPlaceInPosition(registry: ModuleRegistryLike, type: string, position: ModulePosition): boolean {
	const provider = registry.getModuleByType(type);
	if (!provider) return false;
	const allowed = provider.allowedPositions ?? [];
	if (allowed.length === 0) return position !== 'center';
	return allowed.includes(position);
}

/** A restored module whose provider is gone may still move between center groups. */
export function canPlaceRestoredCenterModule(registry: ModuleRegistryLike, type: string): boolean {
	return !registry.getModuleByType(type) || canPlaceInPosition(registry, type, 'center');
}

export function isTerminalModuleType(type: string): boolean {
	return shortModuleType(type) === 'terminal';
}

export function isWebBrowserModuleType(type: string): boolean {
	return shortModuleType(type) === 'browser';
}

export function isHelpModuleType(type: string): boolean {
	return shortModuleType(type) === 'help';
}

export function isPageTabModuleType(type: string): boolean {
	return shortModuleType(type) === 'page-tab';
}

/** Ends what a module instance holds outside the page: terminal sessions and child web views. */
export interface ModuleResources {
	destroyTerminalModuleInstance(instanceId: string): Promise<void> | void;
	destroyWebBrowserInstance(instanceId: string): Promise<void> | void;
}

export interface Notifier {
	error(title: string, description?: string, durationMs?: number): void;
	warning(title: string, description?: string, durationMs?: number): void;
}

/** The explorer's default view state for a folder without saved views. */
export interface DefaultFolderViewState {
	viewMode: string;
	sortCriteria: SortCriterion[];
	filterGroup: unknown;
	groupBy: string | null;
	groupDirection: 'asc' | 'desc';
	collapsedGroups: string[];
	filterScope: 'current' | 'flatten';
	showFiles: boolean;
}

export interface SortCriterion {
	property: string;
	order: 'asc' | 'desc';
}

/** The preferences the layout runtime reads. */
export interface LayoutConfigReader {
	newTabBehavior(): 'default' | 'duplicate';
	defaultNewTabDir(): string;
	sortMode(): string;
	sortOrder(): 'asc' | 'desc';
	defaultFolderViewState(): DefaultFolderViewState;
}

export const fallbackFolderViewState = (): DefaultFolderViewState => ({
	viewMode: 'details',
	sortCriteria: [{ property: 'name', order: 'asc' }],
	filterGroup: null,
	groupBy: null,
	groupDirection: 'asc',
	collapsedGroups: [],
	filterScope: 'current',
	showFiles: true
});

export const defaultLayoutPreferences: LayoutConfigReader = {
	newTabBehavior: () => 'default',
	defaultNewTabDir: () => '',
	sortMode: () => 'name',
	sortOrder: () => 'asc',
	defaultFolderViewState: fallbackFolderViewState
};

export function randomId(): string {
	return crypto.randomUUID();
}

export function randomHex8(): string {
	return crypto.randomUUID().replace(/-/g, '').slice(0, 8);
}

export function errorMessage(err: unknown): string {
	if (err instanceof Error) return err.message;
	if (typeof err === 'string') return err;
	return String(err);
}

/** A command that later work adds answers this until then; callers treat it as "no data". */
export function isCommandNotFound(err: unknown): boolean {
	return /^Command \S+ not found/.test(errorMessage(err));
}
