// The host-trusted interface object of a built-in plug-in.
import { createFilesAPI, type FilesHost } from './files-api';
import { createExplorerAPI, type ExplorerHost } from './explorer-api';
import { createModulesAPI, type ModulesHost } from './modules-api';
import type { WorkspaceFoldersHost } from './workspace-folders-api';
import type { CoreInvoke } from './gated-invoke';
import { createHostTrustedInvoke } from './host-trusted-invoke';
import { createEventsAPI, type PluginEventBus } from './events-api';
import { createModalAPI } from './modal-api';
import { createNotifyAPI } from './notify-api';
import { createStorageAPI } from '../settings/plugin-storage';
import type { PluginDatabaseAPI, PluginDatabaseSchema } from '../database/plugin-database';
import type { PluginSettings } from '../settings/plugin-settings.svelte';
import type { PluginInvoke } from '$lib/session/kv-store';
import type { PluginAPI } from '../types';

/** The five preferences every plug-in may read. */
export interface ReadonlyAppSettings {
	readonly thumbnailsEnabled: boolean;
	readonly thumbnailSize: number;
	readonly thumbnailQuality: number;
	readonly showHiddenFiles: boolean;
	readonly showParentDirectory: boolean;
}

export interface PluginApiHost {
	invoke: CoreInvoke;
	invokePlugin: PluginInvoke;
	settings?: (pluginId: string) => PluginSettings | undefined;
	events?: PluginEventBus;
	appSettings?: () => ReadonlyAppSettings;
	explorer?: ExplorerHost;
	modules?: ModulesHost;
	workspaceFolders?: Omit<WorkspaceFoldersHost, 'invoke' | 'check'>;
	files?: Omit<FilesHost, 'invoke' | 'pluginId' | 'protectedRoot' | 'relayFor' | 'guard' | 'check'>;
}

/** An object of async operations whose module loads with the first call. */
function lazyOperations<T>(names: readonly string[], load: () => Promise<T>): T {
	let loaded: Promise<T> | null = null;
	const out: Record<string, unknown> = {};
	for (const name of names)
		out[name] = async (...args: unknown[]) => {
			const target = (await (loaded ??= load())) as Record<string, (...a: unknown[]) => unknown>;
			return target[name](...args);
		};
	return out as T;
}

const GIT_MEMBERS = ['getInfo', 'getLanguages'];
const WORKSPACE_FOLDER_MEMBERS = [
	'isWorkspaceFolder',
	'listKnown',
	'getSchema',
	'getPropertyValue',
	'setPropertyValue',
	'setPropertyValues',
	'getTags',
	'setTags',
	'getRating',
	'setRating',
	'getCalendar',
	'setCalendar',
	'openPage'
];

const DATABASE_MEMBERS = ['query', 'execute', 'insert', 'update', 'deleteFrom', 'selectAll', 'transaction'] as const;

/** The database layer loads with a plug-in's first statement. */
function lazyDatabase(pluginId: string, schema: PluginDatabaseSchema | undefined, invoke: CoreInvoke): PluginDatabaseAPI {
	return lazyOperations(DATABASE_MEMBERS, () => import('../database/plugin-database').then((m) => m.createDatabaseAPI(pluginId, schema, invoke as never)));
}

const APP_SETTING_KEYS = ['thumbnailsEnabled', 'thumbnailSize', 'thumbnailQuality', 'showHiddenFiles', 'showParentDirectory'] as const;

function readonlyAppSettings(read: (() => ReadonlyAppSettings) | undefined): ReadonlyAppSettings {
	const view = {} as ReadonlyAppSettings;
	for (const key of APP_SETTING_KEYS)
		Object.defineProperty(view, key, {
			enumerable: true,
			get: () => {
				if (!read) throw new Error('App settings are not available in this window');
				return read()[key];
			}
		});
	return Object.freeze(view);
}

const noExplorer = () => null;

export interface PluginApiOptions {
	/** Commands added to the host-trusted list (the metadata object's reads). */
	allowedCommands?: readonly string[];
	database?: PluginDatabaseSchema;
}

/** A built-in plug-in's object: every file, git and Workspace Folder operation, a fixed command list. Not revocable. */
export function createPluginAPI(pluginId: string, host: PluginApiHost, options: PluginApiOptions = {}): PluginAPI {
	return {
		pluginId,
		settings:
			host.settings?.(pluginId) ??
			({ get: noSettings, getAll: noSettings, getStored: noSettings, set: noSettings, unset: noSettings, reset: noSettings } as unknown as PluginSettings),
		storage: createStorageAPI(host, pluginId),
		database: lazyDatabase(pluginId, options.database, host.invoke),
		appSettings: readonlyAppSettings(host.appSettings),
		invoke: createHostTrustedInvoke(host.invoke, options.allowedCommands),
		modal: createModalAPI(),
		notify: createNotifyAPI(pluginId),
		files: createFilesAPI({ read: true, write: true }, { ...host.files, invoke: host.invoke, pluginId }),
		explorer: host.explorer ? createExplorerAPI(host.explorer) : { getActivePane: noExplorer, getPane: noExplorer },
		git: lazyOperations(GIT_MEMBERS, () => import('./git-api').then((m) => m.createGitAPI(true, host.invoke))),
		workspaceFolders: lazyOperations(WORKSPACE_FOLDER_MEMBERS, () =>
			import('./workspace-folders-api').then((m) => m.createWorkspaceFoldersAPI({ read: true, write: true }, workspaceFoldersHost(host)))
		),
		modules: createModulesAPI(host.modules),
		events: host.events ? createEventsAPI(pluginId, host.events) : { on: noEvents, once: noEvents, emit: noEvents, register: noEvents }
	};
}

export function workspaceFoldersHost(host: PluginApiHost): WorkspaceFoldersHost {
	return { known: () => [], summaries: () => [], ...host.workspaceFolders, invoke: host.invoke };
}

export const noEvents = (): never => {
	throw new Error('Plugin events are not available in this window');
};

export const noSettings = (): never => {
	throw new Error('Plugin settings are not available in this window');
};

