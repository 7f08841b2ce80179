import type { Component } from 'svelte';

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

export interface FileMatch {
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

export interface PreviewSessionFactoryProps {
	file: FileFacts;
	api: PreviewAPI;
}

/** What a grid, gallery or masonry tile hands a provider's `thumbnail` component. */
export interface ThumbnailProviderProps {
	file: FileFacts;
	/** The tile's edge in pixels. */
	size?: number;
	/** The edge to generate (the thumbnail size preference). */
	generatedSize?: number;
	quality?: number;
	onIntrinsicDimensions?: (width: number, height: number) => void;
}

export interface PreviewProvider {
	type: 'preview';
	id: string;
	name: string;
	priority?: number;
	extensions?: string[];
	mimeTypes?: string[];
	categories?: string[];
	canHandle?: (entry: FileFacts, match: FileMatch) => boolean;
	surface?: PreviewComponent;
	thumbnail?: PreviewComponent;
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
	schema?: { fields: MetadataSchemaField[] };
	columnPolicy?: MetadataColumnPolicy;
	getFilterValueOptions?: (fieldKey: string, api: MetadataAPI) => unknown;
}

export type ItemSizePreset = 'xs' | 'sm' | 'md' | 'lg';

export interface ViewColumnDeclaration {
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
	component?: Component<any>;
	columns?: ViewColumnDeclaration[];
	collectionOnly?: boolean;
	defaultItemSizePreset?: ItemSizePreset;
	/** The view's rows in the pane's view configuration panel. */
	getConfigurationItems?(pane: unknown, view: unknown): unknown[];
	/** The view draws a name editor, so F2 renames in place. */
	renamesInPlace?: boolean;
	/** The view's own state in each pane (a calendar's dates, a board's columns), kept by the pane's view manager. */
	createViewState?(host: ViewStateHost): unknown;
}

/** What a view's per-pane state may ask of its pane. */
export interface ViewStateHost {
	saveAutomaticState(): void;
	requestActiveViewSemanticDemand(): void;
}

export type ModulePosition = 'left' | 'right' | 'bottom' | 'center';

export interface ModuleShortcut {
	defaults: string[];
	description?: string;
	allowDefault?: boolean;
	priority?: number;
}

export interface ModuleProvider {
	type: 'module';
	id: string;
	name: string;
	icon?: string;
	allowedPositions?: ModulePosition[];
	defaultPosition: ModulePosition;
	component?: Component<any>;
	allowMultiple?: boolean;
	requiresRemount?: boolean;
	getDefaultState?: () => unknown;
	shortcut?: ModuleShortcut;
	getTabTitle?: (state: unknown) => string;
	getTabIcon?: (state: unknown) => string | undefined;
	getCenterTabIdentity?: (state: unknown) => string | null;
	canReplaceCenterTab?: (state: unknown) => boolean;
	finalizeCenterTab?: (instance: unknown) => boolean | Promise<boolean>;
	getTabBarMenuItems?: (state: unknown) => unknown[];
}

export type { CommandProvider } from '$lib/app/commands/types';
import type { CommandProvider } from '$lib/app/commands/types';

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

export type SettingsField =
	| (SettingsFieldBase & { type: 'boolean'; default: boolean })
	| (SettingsFieldBase & { type: 'string'; default: string; placeholder?: string })
	| (SettingsFieldBase & { type: 'number'; default: number; min?: number; max?: number; step?: number })
	| (SettingsFieldBase & { type: 'select'; default: string; options: { value: string; label: string }[] })
	| (SettingsFieldBase & { type: 'path'; default: string; directory?: boolean });

export interface PluginSettingsSchema {
	title: string;
	fields: SettingsField[];
}

export interface QuorexPlugin {
	id: string;
	name: string;
	version: string;
	settings?: PluginSettingsSchema;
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

/** What a plug-in is handed; built-in plug-ins get the host-trusted form. */
export interface PluginAPI {
	pluginId: string;
	revoke?: () => void;
	[key: string]: unknown;
}

export const MODULE_TYPE_PREFIX = 'quorex.module.';
export const shortModuleType = (type: string) =>
	type.startsWith(MODULE_TYPE_PREFIX) ? type.slice(MODULE_TYPE_PREFIX.length) : type;
