import type { Component } from 'svelte';
import type { ExplorerPane } from '$lib/explorer/pane/explorer-pane.svelte';
import type { ModuleInstance } from '$lib/layout/deps';
import type { ClipboardAPI, FetchedResponse } from './api/gated-invoke';
import type { EventsAPI } from './api/events-api';
import type { ExplorerAPI } from './api/explorer-api';
import type { FileUtilsAPI } from './api/files-api';
import type { GitAPI } from './api/git-api';
import type { ReadonlyAppSettings } from './api/host-api';
import type { ModalAPI } from './api/modal-api';
import type { ModulesAPI } from './api/modules-api';
import type { NotifyAPI } from './api/notify-api';
import type { WorkspaceFoldersAPI } from './api/workspace-folders-api';
import type { PluginDatabaseAPI } from './database/plugin-database';
import type { PluginSettings } from './settings/plugin-settings.svelte';
import type { PluginStorageAPI } from './settings/plugin-storage';

export interface FileFacts {
	name: string;
	path: string;
	is_dir: boolean;
	is_file: boolean;
	size?: number;
	modified?: number | null;
	created?: number | null;
	mimeType?: string;
	category?: string;
	[key: string]: unknown;
}

/** The match object a preview provider's `canHandle` gets: tests on what the entry itself carries. */
export interface FileMatchAPI {
	matchesExtension(entry: FileFacts, list: readonly string[]): boolean;
	matchesMime(entry: FileFacts, list: readonly string[]): boolean;
	matchesCategory(entry: FileFacts, list: readonly string[]): boolean;
}

/** Where a preview appears: the File panel, the Gallery stage, the Page tab, or inside a Markdown document. */
export type PreviewDestination = 'module' | 'gallery' | 'page' | 'embed';
export type PreviewPresentation = 'inspection' | 'file';
export type PreviewToolbarSurface = 'sidebar' | 'fullscreen';

export interface PreviewDestinationCapabilities {
	pageTab?: boolean;
	embed?: boolean;
}

/** A component object of a community plug-in, mounted through the kit's adapter. */
export interface AdaptableComponent {
	create(target: HTMLElement, props: Record<string, unknown>): { destroy?(): void; update?(props: Record<string, unknown>): void } | void;
}

export type PreviewComponent = Component<any> | AdaptableComponent;

export interface EditorHistoryHandle {
	undo(): boolean;
	redo(): boolean;
	canUndo: boolean;
	canRedo: boolean;
}

export interface PreviewToolbarEditorState {
	isDirty: boolean;
	autosave?: boolean;
	saving?: boolean;
	onSave: () => unknown;
	onFinalize?: () => Promise<boolean>;
	onRevert?: () => unknown;
	history?: EditorHistoryHandle;
	saveLabel?: string;
	saveSavingLabel?: string;
	revertLabel?: string;
	revertTitle?: string;
	revertIcon?: string | null;
	revertRequiresDirty?: boolean;
	dirtyLabel?: string;
	showDirtyIndicator?: boolean;
}

/** Provider-owned state shared by every place that shows one file. */
export interface PreviewSession {
	retainOnRelease?(): boolean;
	/** True while its unsaved edit lives in the viewer that draws it, which must then stay drawn. */
	holdsViewer?(): boolean;
	dispose?(): void | Promise<void>;
	relocate?(oldPath: string, newPath: string): void | Promise<void>;
	editor?: PreviewToolbarEditorState;
}

/** The interface object of a preview plug-in. */
export interface PreviewAPI extends PluginAPI {
	getMetadata?(file: FileFacts): Promise<FileMetadata | null>;
	openFullscreen?(file: FileFacts): Promise<void> | void;
	navigateTo?(path: string): Promise<void> | void;
	refreshActivePane?(): Promise<void> | void;
	/** Selects the path in the active pane when it is listed there. */
	selectInActivePane?(path: string): void;
}

/** What a preview provider's `surface` component is given. */
export interface PreviewSurfaceProps {
	file: FileFacts;
	api: PreviewAPI;
	session?: PreviewSession;
	destination: PreviewDestination;
	/** A one-shot request to focus the editor; call `onConsumeFocusEditor` once done. */
	focusEditor?: boolean;
	onConsumeFocusEditor?: () => void;
	/** True inside a Page tab's own toolbar shell. */
	embedded?: boolean;
	onclose?: () => void;
}

/** What a preview provider's `toolbar` component is given. */
export interface PreviewToolbarContributionProps {
	file: FileFacts;
	api: PreviewAPI;
	session?: PreviewSession;
	destination: PreviewDestination;
}

export interface PreviewSessionFactoryProps {
	file: FileFacts;
	api: PreviewAPI;
}

/** How a thumbnail reports its picture's natural size, in pixels, so the tile can take its shape. */
export type ThumbnailIntrinsicDimensions = (width: number, height: number) => void;

/** What a grid, gallery or masonry tile hands a provider's `thumbnail` component. */
export interface ThumbnailProviderProps {
	file: FileFacts;
	/** The tile's edge in pixels. */
	size?: number;
	/** The edge to generate (the thumbnail size preference). */
	generatedSize?: number;
	quality?: number;
	onIntrinsicDimensions?: ThumbnailIntrinsicDimensions;
}

export interface PreviewProvider {
	type: 'preview';
	id: string;
	name: string;
	priority?: number;
	extensions?: string[];
	mimeTypes?: string[];
	categories?: string[];
	canHandle?: (entry: FileFacts, match: FileMatchAPI) => boolean;
	/** The viewer or editor; receives `PreviewSurfaceProps`. */
	surface?: PreviewComponent;
	/** The tile picture; receives `ThumbnailProviderProps`. */
	thumbnail?: PreviewComponent;
	/** Asks for what the tile picture will show, for a tile coming into sight before it is drawn. */
	prefetchThumbnail?: (props: ThumbnailProviderProps) => void;
	/** Controls at the end of the host toolbar; receive `PreviewToolbarContributionProps`. */
	toolbar?: PreviewComponent;
	createSession?: (props: PreviewSessionFactoryProps) => PreviewSession | Promise<PreviewSession>;
	destinations?: PreviewDestinationCapabilities;
	overridesDoubleClick?: boolean;
	/** The host shows editor chrome only when this answers true. */
	isEditable?: (file: FileFacts, metadata?: FileMetadata) => boolean;
}

export type MetadataFieldType = 'string' | 'number' | 'date' | 'boolean' | 'array' | 'dynamic-enum';

export interface MetadataSchemaField {
	key: string;
	label?: string;
	type: MetadataFieldType | string;
	format?: 'html' | string;
	rawKey?: string;
	icon?: string;
	/** Held only by audio and video files: other files do not list it, even empty. */
	timedMedia?: boolean;
}

/** The fields a metadata provider extracts. */
export interface MetadataSchema {
	fields: MetadataSchemaField[];
}

export interface MetadataColumnPolicy {
	showInColumnMenu?: boolean;
	columnWhitelist?: string[];
	autoVisible?: 'never' | 'when-any' | 'when-dominant';
	defaultVisibleFields?: string[];
	excludeFromDominance?: boolean;
	requiresValueSampling?: boolean;
}

export type RawMetadata = Record<string, string>;
export type ExtractedMetadata = Record<string, unknown>;

export interface FileMetadata {
	raw: RawMetadata;
	extracted: ExtractedMetadata;
}

export interface FilterValueOption {
	value: string;
	label?: string;
}

/** A metadata provider's interface object: its plug-in's, plus reads of the file being extracted. */
export interface MetadataAPI extends PluginAPI {
	readFile(): Promise<Uint8Array>;
	readTextFile(): Promise<string>;
}

export interface MetadataProvider {
	type: 'metadata';
	id: string;
	name: string;
	priority?: number;
	extensions?: string[];
	mimeTypes?: string[];
	categories?: string[];
	canHandle?: (entry: FileFacts) => boolean;
	extract: (entry: FileFacts, raw: RawMetadata, api: MetadataAPI) => unknown;
	schema?: MetadataSchema;
	columnPolicy?: MetadataColumnPolicy;
	getFilterValueOptions?: (fieldKey: string, api: MetadataAPI) => unknown;
}

/** The item sizes a view offers. */
export type ViewItemSizePreset = 'xs' | 'sm' | 'md' | 'lg';

/** A column a view provider declares for its rows. */
export interface ViewColumnDefinition {
	id: string;
	label: string;
	width?: number;
	minWidth?: number;
	sortable?: boolean;
	getValue?: (entry: FileFacts) => unknown;
}

export interface FileBrowserViewProvider {
	type: 'view';
	id: string;
	name: string;
	priority: number;
	icon?: string;
	/** Draws the view; receives `FileBrowserViewProps`. */
	component?: Component<any>;
	columns?: ViewColumnDefinition[];
	collectionOnly?: boolean;
	defaultItemSizePreset?: ViewItemSizePreset;
	/** The view's rows in the pane's view configuration panel. */
	getConfigurationItems?(pane: unknown, view: unknown): unknown[];
	/** The view draws a name editor, so F2 renames in place. */
	renamesInPlace?: boolean;
	/** The view's own state in each pane (a calendar's dates, a board's columns), kept by the pane's view manager. */
	createViewState?(host: ViewStateHost): unknown;
}

/** What a view provider's `component` is given: the explorer pane it draws. */
export interface FileBrowserViewProps {
	explorer: ExplorerPane;
}

/** What a view's per-pane state may ask of its pane. */
export interface ViewStateHost {
	saveAutomaticState(): void;
	requestActiveViewSemanticDemand(): void;
}

export type ModulePosition = 'left' | 'right' | 'bottom' | 'center';

/** A module's keyboard shortcut: default bindings, a description, and how it competes with others. */
export interface ItemShortcutConfig {
	defaults: string[];
	description?: string;
	allowDefault?: boolean;
	priority?: number;
}

/** What a module provider's `component` is given. */
export interface ModuleProviderProps {
	name: string;
	/** The explorer pane the module looks at (the active one), if any. */
	pane: unknown;
	moduleInstance: ModuleInstance;
	/** Keeps the module's state, saved with the layout. */
	updateState(state: unknown): void;
	close(): void;
}

/** "programs": runs programs (no plug-in permission covers it); "network": reaches the network (`network.fetch`). */
export type ModuleReach = 'programs' | 'network';

export interface ModuleProvider {
	type: 'module';
	id: string;
	name: string;
	icon?: string;
	allowedPositions?: ModulePosition[];
	defaultPosition: ModulePosition;
	/** Draws the module; receives `ModuleProviderProps`. */
	component?: Component<any>;
	allowMultiple?: boolean;
	requiresRemount?: boolean;
	/** What the module reaches beyond the page: a community plug-in opens it only with the permission that covers it. */
	reach?: ModuleReach;
	/** The state fields that name paths: a community plug-in's path there is resolved by the core's guard first. */
	statePaths?: readonly string[];
	getDefaultState?: () => unknown;
	/** Called as the module is chosen to be added, before it is drawn: starts what it reads first. */
	prepare?: () => void;
	shortcut?: ItemShortcutConfig;
	getTabTitle?: (state: unknown) => string;
	getTabIcon?: (state: unknown) => string | undefined;
	getCenterTabIdentity?: (state: unknown) => string | null;
	canReplaceCenterTab?: (state: unknown) => boolean;
	/** True while the center tab holds unsaved edits: its tab shows the "Unsaved changes" dot. */
	isTabDirty?: (state: unknown) => boolean;
	/** True while the tab's surface holds unsaved work of its own: it stays drawn, hidden, behind another tab of its group. */
	keepsSurface?: (state: unknown) => boolean;
	finalizeCenterTab?: (instance: unknown) => boolean | Promise<boolean>;
	getTabBarMenuItems?: (state: unknown) => unknown[];
}

export type { CommandProvider } from '$lib/app/commands/types';
import type { CommandProvider } from '$lib/app/commands/types';

/** The kinds of provider, as each provider's `type` names it. */
export type ProviderType = PluginProvider['type'];

export type PluginProvider = PreviewProvider | MetadataProvider | FileBrowserViewProvider | ModuleProvider | CommandProvider;

export interface PluginComponentRuntime {
	mount: (...args: unknown[]) => unknown;
	unmount: (...args: unknown[]) => unknown;
}

export interface SettingsFieldBase {
	key: string;
	label: string;
	description?: string;
}

/** An on-off setting. */
export interface BooleanSettingsField extends SettingsFieldBase {
	type: 'boolean';
	default: boolean;
}

/** A text setting. */
export interface StringSettingsField extends SettingsFieldBase {
	type: 'string';
	default: string;
	placeholder?: string;
}

/** A number setting, optionally bounded and stepped (counted from `min`, else 0). */
export interface NumberSettingsField extends SettingsFieldBase {
	type: 'number';
	default: number;
	min?: number;
	max?: number;
	step?: number;
}

/** A setting chosen from a list; its value is an option's `value`. */
export interface SelectSettingsField extends SettingsFieldBase {
	type: 'select';
	default: string;
	options: { value: string; label: string }[];
}

/** A file or, with `directory`, a folder setting, picked on the settings page. */
export interface PathSettingsField extends SettingsFieldBase {
	type: 'path';
	default: string;
	directory?: boolean;
}

/** One field of a plug-in's settings. */
export type SettingsField = BooleanSettingsField | StringSettingsField | NumberSettingsField | SelectSettingsField | PathSettingsField;

/** The kinds of settings field. */
export type SettingsFieldType = SettingsField['type'];

export interface PluginSettingsSchema {
	title: string;
	fields: SettingsField[];
}

/** What a plug-in's own settings component is given on its settings page. */
export interface PluginSettingsComponentProps {
	plugin: QuorexPlugin;
	settings: PluginSettings;
}

export interface QuorexPlugin {
	id: string;
	name: string;
	version: string;
	settings?: PluginSettingsSchema;
	/** The plug-in's own settings page; receives `PluginSettingsComponentProps`. */
	settingsComponent?: Component<any>;
	database?: unknown;
	providers?: PluginProvider[];
	icons?: string[];
	onActivate?: (api: PluginAPI) => void | Promise<void>;
	onDeactivate?: () => void | Promise<void>;
	onBeforeReload?: () => unknown | Promise<unknown>;
	onAfterReload?: (state: unknown) => void | Promise<void>;
	[key: string]: unknown;
}

/** What a plug-in is handed: its way to the host. Built-in plug-ins get the host-trusted form. */
export interface PluginAPI {
	readonly pluginId: string;
	/** The plug-in's settings, as its `settings` schema declares them. */
	settings: PluginSettings;
	/** The plug-in's own key-value store. */
	storage: PluginStorageAPI;
	/** The plug-in's database, for the schema its `database` declares. */
	database: PluginDatabaseAPI;
	/** Live, read-only views of five preferences. */
	appSettings: ReadonlyAppSettings;
	/** Runs a core command the plug-in is allowed; a refused one fails before it is sent. */
	invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
	/** Confirmation, text, alert and choice dialogs. */
	modal: ModalAPI;
	/** Toasts. */
	notify: NotifyAPI;
	/** Files and folders (needs "filesystem.read" or "filesystem.write" in a community plug-in). */
	files: FileUtilsAPI;
	/** The explorer panes. */
	explorer: ExplorerAPI;
	/** Repository facts (needs a file permission in a community plug-in). */
	git: GitAPI;
	/** Workspace Folders (needs "workspace-folders.read" or "workspace-folders.write" in a community plug-in). */
	workspaceFolders: WorkspaceFoldersAPI;
	/** Centre tabs of module providers. */
	modules: ModulesAPI;
	/** The window's event bus. */
	events: EventsAPI;
	/** Community plug-ins only. */
	clipboard?: ClipboardAPI;
	/** Community plug-ins only: a request without credentials (needs "network.fetch"). */
	fetch?: (input: string, init?: { method?: string; headers?: Record<string, string>; body?: string }) => Promise<FetchedResponse>;
	/** The host's handle to revoke a community object. */
	revoke?: () => void;
}

/** What a view provider's callbacks are handed: the plug-in's interface object. */
export type ViewAPI = PluginAPI;

/** What a module provider's callbacks are handed: the plug-in's interface object. */
export type ModuleAPI = PluginAPI;

export const MODULE_TYPE_PREFIX = 'quorex.module.';
export const shortModuleType = (type: string) =>
	type.startsWith(MODULE_TYPE_PREFIX) ? type.slice(MODULE_TYPE_PREFIX.length) : type;
