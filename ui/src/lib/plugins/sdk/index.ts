// The plug-in SDK's public entry: exactly the declarations a plug-in may build on. Developer
// documentation imports it as "@quorex/plugin-api", and its type reference pages are generated from it.
export type {
	Command,
	CommandContext,
	CommandContextKey,
	CommandPlacement,
	CommandPlacementArea,
	CommandPlacementBase,
	CommandProvider,
	CommandShortcut,
	ContextMenuPlacementConfig,
	ToolbarContext,
	ToolbarPlacementConfig,
	ToolbarSubToolbarProps
} from '$lib/app/commands/types';
export type {
	ColumnLayoutChangedPayload,
	CoreEvents,
	EventHandler,
	EventMap,
	EventPayload,
	EventSubscription,
	LayoutSettledPayload,
	LayoutSettledReason,
	PluginEvents
} from '$lib/app/events';
export type { PlatformShortcuts, ShortcutDefinition } from '$lib/app/shortcuts/shortcut-parser';
export type { FileEntry } from '$lib/explorer/file-entry';
export type { ModuleInstance } from '$lib/layout/deps';
export type { PluginBinaryFileSnapshot } from '$lib/shared/binary-ipc';
export type { FileCategory } from 'brenmoor-ui/utils/file-types';
export type { EventsAPI } from '../api/events-api';
export type {
	ExplorerAPI,
	PluginPaneColumn,
	PluginPaneContext,
	PluginPaneListing,
	PluginPaneNavigation,
	PluginPaneSelection,
	PluginPaneSort,
	PluginPaneView,
	PluginPaneWorkspaceFolder
} from '../api/explorer-api';
export {
	PluginFileError,
	type FileUtilsAPI,
	type FolderSummary,
	type PluginBinaryWriteResult,
	type PluginDirectoryReadResult,
	type PluginDirectoryWatch,
	type PluginFileErrorCode,
	type PluginFileFailure,
	type PluginPathOutcome,
	type PluginTextFileSnapshot,
	type PluginTextWriteResult
} from '../api/files-api';
export type { ClipboardAPI } from '../api/gated-invoke';
export type { GitAPI, GitInfo, RepositoryLanguage } from '../api/git-api';
export type { ReadonlyAppSettings } from '../api/host-api';
export type { ModalAPI } from '../api/modal-api';
export type { ModuleOpenResult, ModulesAPI } from '../api/modules-api';
export type { NotifyAPI } from '../api/notify-api';
export type {
	JsonValue,
	KnownWorkspaceFolder,
	WorkspaceFolderCalendarValue,
	WorkspaceFolderFileRef,
	WorkspaceFolderPropertyDefinition,
	WorkspaceFolderPropertyOption,
	WorkspaceFolderPropertyType,
	WorkspaceFolderPropertyValue,
	WorkspaceFolderPropertyWrite,
	WorkspaceFoldersAPI,
	WorkspaceFolderSchema
} from '../api/workspace-folders-api';
export type {
	DatabaseExecuteResult,
	PluginColumnDefinition,
	PluginColumnType,
	PluginDatabaseAPI,
	PluginDatabaseMigration,
	PluginDatabaseSchema,
	PluginDatabaseSchemaOperations,
	PluginDatabaseTransaction,
	PluginIndexDefinition,
	PluginTableDefinition
} from '../database/plugin-database';
export {
	definePlugin,
	definePluginManifest,
	manifestIdentity,
	parseManifest,
	PERMISSION_DESCRIPTIONS,
	PERMISSION_RISK,
	validateIdentityProjections,
	validateManifest,
	validatePluginId,
	type PluginIdentity,
	type PluginIdentityProjection,
	type PluginManifest,
	type PluginPermission,
	type ValidationResult
} from '../manifest/manifest';
export { SUPPORTED_PLUGIN_API_VERSION } from '../manifest/runtime-versions';
export { compareSemver, satisfiesMinVersion, validateSemver } from '../manifest/semver';
export type { DirectoryMetadataProfile, DirectoryMetadataProfileOptions, MetadataProviderDirectoryStats } from '../metadata-registry';
export type { PluginSettings, PluginSettingsChange, PluginSettingsSubscription } from '../settings/plugin-settings.svelte';
export type { PluginStorageAPI } from '../settings/plugin-storage';
export type {
	BooleanSettingsField,
	EditorHistoryHandle,
	ExtractedMetadata,
	FileBrowserViewProps,
	FileBrowserViewProvider,
	FileMatchAPI,
	FileMetadata,
	FilterValueOption,
	ItemShortcutConfig,
	MetadataAPI,
	MetadataColumnPolicy,
	MetadataProvider,
	MetadataSchema,
	MetadataSchemaField,
	ModuleAPI,
	ModulePosition,
	ModuleProvider,
	ModuleProviderProps,
	NumberSettingsField,
	PathSettingsField,
	PluginAPI,
	PluginProvider,
	PluginSettingsComponentProps,
	PluginSettingsSchema,
	PreviewAPI,
	PreviewDestination,
	PreviewDestinationCapabilities,
	PreviewProvider,
	PreviewSession,
	PreviewSessionFactoryProps,
	PreviewSurfaceProps,
	PreviewToolbarContributionProps,
	PreviewToolbarEditorState,
	ProviderType,
	QuorexPlugin,
	RawMetadata,
	SelectSettingsField,
	SettingsField,
	SettingsFieldBase,
	SettingsFieldType,
	StringSettingsField,
	ThumbnailIntrinsicDimensions,
	ThumbnailProviderProps,
	ViewAPI,
	ViewColumnDefinition,
	ViewItemSizePreset
} from '../types';
