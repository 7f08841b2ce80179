// The plug-in SDK's public entry: exactly the declarations a plug-in may build on. Developer
// documentation imports it as "@quorex/plugin-api", and its type reference pages are generated from it.
export type {
	Command,
	CommandContext,
	CommandContextKey,
	CommandPlacement,
	CommandPlacementArea,
	CommandProvider,
	CommandShortcut,
	ContextMenuPlacementConfig,
	ToolbarContext,
	ToolbarPlacementConfig
} from '$lib/app/commands/types';
export type { EventHandler, EventSubscription, LayoutSettledReason } from '$lib/app/events';
export type { PlatformShortcuts, ShortcutDefinition } from '$lib/app/shortcuts/shortcut-parser';
export type { FileEntry } from '$lib/explorer/file-entry';
export type { ModuleInstance } from '$lib/layout/deps';
export type { PluginBinaryFileSnapshot } from '$lib/shared/binary-ipc';
export type { FileCategory } from 'brenmoor-ui/utils/file-types';
export type { GitInfo, RepositoryLanguage } from '../api/git-api';
export { PluginFileError, type PluginBinaryWriteResult } from '../api/files-api';
export type { ReadonlyAppSettings } from '../api/host-api';
export type { ModuleOpenResult } from '../api/modules-api';
export type { KnownWorkspaceFolder, WorkspaceFolderFileRef } from '../api/workspace-folders-api';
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
export type { PluginSettings, PluginSettingsChange } from '../settings/plugin-settings.svelte';
export type { PluginStorageAPI } from '../settings/plugin-storage';
export type {
	EditorHistoryHandle,
	ExtractedMetadata,
	FileBrowserViewProvider,
	FileMetadata,
	FilterValueOption,
	MetadataAPI,
	MetadataColumnPolicy,
	MetadataProvider,
	MetadataSchemaField,
	ModulePosition,
	ModuleProvider,
	PluginAPI,
	PluginProvider,
	PluginSettingsSchema,
	PreviewAPI,
	PreviewDestination,
	PreviewDestinationCapabilities,
	PreviewProvider,
	PreviewSession,
	PreviewSessionFactoryProps,
	PreviewToolbarEditorState,
	QuorexPlugin,
	RawMetadata,
	SettingsField,
	SettingsFieldBase,
	ThumbnailProviderProps
} from '../types';
