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

export interface PreviewProvider {
	type: 'preview';
	id: string;
	name: string;
	priority?: number;
	extensions?: string[];
	mimeTypes?: string[];
	categories?: string[];
	canHandle?: (entry: FileFacts, match: FileMatch) => boolean;
	surface?: Component<any>;
	thumbnail?: Component<any>;
	toolbar?: Component<any>;
	createSession?: (...args: unknown[]) => unknown;
	destinations?: { pageTab?: boolean; embed?: boolean };
	overridesDoubleClick?: boolean;
	isEditable?: boolean;
}

export interface MetadataProvider {
	type: 'metadata';
	id: string;
	name: string;
	priority?: number;
	[key: string]: unknown;
}

export interface FileBrowserViewProvider {
	type: 'view';
	id: string;
	name: string;
	priority: number;
	[key: string]: unknown;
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
	allowedPositions: ModulePosition[];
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

export interface QuorexPlugin {
	id: string;
	name: string;
	version: string;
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
