// What the window offers the plug-in interface objects: its panes, centre tabs, known Workspace Folders and preferences.
import type { PaneContext } from '$lib/layout';
import type { ExplorerHost, ExplorerPaneSource } from '$lib/plugins/api/explorer-api';
import type { ModulesHost } from '$lib/plugins/api/modules-api';
import { createPluginAPI, type PluginApiHost } from '$lib/plugins/api/host-api';
import type { WorkspaceFoldersHost } from '$lib/plugins/api/workspace-folders-api';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';
import { fileIcon, getFolderIcon } from 'brenmoor-ui/icons/file-icons';
import { parentDir } from 'brenmoor-ui';
import { assetAddress } from './local-files';

interface PaneExplorerParts {
	fileSystem?: { files: FileEntry[]; isLoading: boolean; loadError: string | null };
	activateEntry?(entry: FileEntry, options?: { byPlugin?: boolean }): Promise<void>;
	workspaceManager?: WorkspaceManager;
	columns?: { allColumns: readonly { id: string; visible?: boolean; width: number; order: number }[] };
}

type PageEntry = { path: string; name: string; is_dir: boolean; is_file: boolean };

export interface PageTabRequest {
	subjectPath: string;
	workspaceId?: string;
	workspaceRootPath?: string;
	fileId?: string;
	subjectIsDir?: boolean;
	originatingPaneId?: string;
	focusEditor?: boolean;
}

interface WindowParts {
	invoke: PluginApiHost['invoke'];
	invokePlugin: PluginApiHost['invokePlugin'];
	settings: PluginApiHost['settings'];
	events: PluginApiHost['events'];
	config: { thumbnailsEnabled: boolean; thumbnailSize: number; thumbnailQuality: number; showHiddenFiles: boolean; showParentDirectory: boolean };
	state: { knownCollections: { workspaceId?: string; path: string; name: string }[]; workspaceFolderSummaries: unknown[] };
	panes: () => (PaneContext | undefined)[];
	activePane: () => PaneContext | undefined;
	openPageTab?: (options: PageTabRequest) => Promise<unknown> | void;
	modules?: ModulesHost;
	/** The explorer's open-page-for-file flow from a pane; false when nothing opened. */
	openPageForFile?: (pane: PaneContext, entry: PageEntry) => Promise<boolean>;
	/** Asks the user before a folder becomes a Workspace Folder. */
	confirm?: (options: { title: string; message: string; confirmLabel: string }) => Promise<boolean>;
	files?: PluginApiHost['files'];
}

const explorerOf = (pane: PaneContext) => (pane.explorer ?? {}) as PaneExplorerParts;

function paneSource(pane: PaneContext, known: WindowParts['state']['knownCollections']): ExplorerPaneSource {
	const explorer = () => explorerOf(pane);
	return {
		id: pane.id,
		loading: () => explorer().fileSystem?.isLoading ?? false,
		entries: () => explorer().fileSystem?.files ?? [],
		loadError: () => explorer().fileSystem?.loadError ?? null,
		refresh: () => pane.explorer?.refresh?.(),
		selectedPaths: () => pane.view.selectedPaths,
		setSelectedPaths: (paths) => (pane.view.selectedPaths = paths),
		currentPath: () => pane.currentPath || null,
		canGoBack: () => pane.navigation.canBack,
		canGoForward: () => pane.navigation.canForward,
		canGoUp: () => pane.navigation.canUp,
		navigateTo: (path) => pane.navigation.navigateTo(path),
		back: () => pane.navigation.back(),
		forward: () => pane.navigation.forward(),
		up: () => pane.navigation.up(),
		moveTarget: (move) => {
			const nav = pane.navigation;
			if (move === 'up') return nav.canUp ? parentDir(nav.currentPath) : undefined;
			if (move === 'back') return nav.canBack ? nav.history[nav.historyIndex - 1] : undefined;
			return nav.canForward ? nav.history[nav.historyIndex + 1] : undefined;
		},
		activate: (entry, options) => explorer().activateEntry?.(entry as unknown as FileEntry, options),
		view: () => {
			const criteria = pane.view.sortCriteria;
			return {
				mode: pane.view.viewMode,
				itemSize: pane.view.itemSize,
				columns: (explorer().columns?.allColumns ?? []).map((c) => ({ id: c.id, visible: c.visible !== false, width: c.width, order: c.order })),
				sorting: criteria?.length
					? criteria.map((c) => ({ property: c.property, order: c.order }))
					: [{ property: pane.view.sortMode, order: pane.view.sortOrder }]
			};
		},
		workspaceFolder: () => {
			const root = explorer().workspaceManager?.workspacePath;
			return root ? { id: known.find((k) => k.path === root)?.workspaceId ?? null, rootPath: root } : null;
		}
	};
}

const parentOf = (path: string) => {
	const cut = path.replace(/\/+$/, '').lastIndexOf('/');
	return cut <= 0 ? '/' : path.slice(0, cut);
};

export function windowPluginApiHost(parts: WindowParts): PluginApiHost {
	const sources = new WeakMap<PaneContext, ExplorerPaneSource>();
	const sourceOf = (pane: PaneContext | undefined) => {
		if (!pane) return undefined;
		let source = sources.get(pane);
		if (!source) sources.set(pane, (source = paneSource(pane, parts.state.knownCollections)));
		return source;
	};
	const paneById = (id: string) => parts.panes().find((p) => p?.id === id);
	const explorer: ExplorerHost = {
		activePane: () => sourceOf(parts.activePane()),
		pane: (id) => sourceOf(paneById(id)),
		pathEntry: (path) => parts.invoke('get_path_entry_cmd', { path })
	};

	/** Opens the entry's Page from the pane; a folder that is not yet a Workspace Folder becomes one only after the user agrees. */
	const openPageFromPane = async (paneId: string, entry: PageEntry): Promise<boolean> => {
		const pane = paneById(paneId);
		const manager = pane ? explorerOf(pane).workspaceManager : undefined;
		if (!pane || !manager || !parts.openPageForFile) return false;
		const folder = entry.is_dir ? entry.path : parentOf(entry.path);
		if (!manager.contains(folder) && !(await manager.isWorkspace(folder).catch(() => false))) {
			const agreed = await (parts.confirm?.({
				title: 'Create a Workspace Folder?',
				message: `Opening the Page of "${entry.name}" makes ${folder} a Workspace Folder.`,
				confirmLabel: 'Create Workspace Folder'
			}) ?? Promise.resolve(false));
			if (!agreed) return false;
		}
		return parts.openPageForFile(pane, entry);
	};

	const workspaceFolders: Omit<WorkspaceFoldersHost, 'invoke'> = {
		known: () => parts.state.knownCollections,
		summaries: () => parts.state.workspaceFolderSummaries as never,
		hasPane: (id) => paneById(id) !== undefined,
		openPageFromPane,
		openPage: parts.openPageTab
			? (member, options) =>
					parts.openPageTab!({
						workspaceId: member.workspaceFolderId,
						workspaceRootPath: member.rootPath,
						fileId: member.fileId,
						subjectPath: member.path,
						subjectIsDir: member.isFolder,
						...(options.sourcePaneId ? { originatingPaneId: options.sourcePaneId } : {}),
						...(options.focusEditor ? { focusEditor: true } : {})
					})
			: undefined
	};
	return {
		invoke: parts.invoke,
		invokePlugin: parts.invokePlugin,
		settings: parts.settings,
		events: parts.events,
		appSettings: () => parts.config,
		explorer,
		modules: parts.modules,
		workspaceFolders,
		files: parts.files
	};
}

interface CenterTabsLike {
	tabsArray?: readonly { isFileExplorer?: boolean; pane?: PaneContext }[];
	activeExplorerPane?: PaneContext;
	inspectorExplorerPane?: PaneContext;
}

/** The parts of the window's core the built-in objects read. */
export interface CoreForPlugins {
	bridge: {
		invoke: PluginApiHost['invoke'];
		invokePlugin: PluginApiHost['invokePlugin'];
		listen?: <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
	};
	pluginSettings: { getAPI(id: string): ReturnType<NonNullable<PluginApiHost['settings']>> };
	events: PluginApiHost['events'];
	config: WindowParts['config'];
	state: WindowParts['state'];
	registries: { modules: { getModule(id: string): ReturnType<ModulesHost['provider']> } };
	explorerPanes: CenterTabsLike | null;
	activePane: PaneContext | undefined;
	center: {
		openPageTab?(options: PageTabRequest): Promise<unknown>;
		openModuleTab?(type: string, state: unknown, options?: { sourcePaneId?: string }): Promise<{ status: 'created' | 'focused' | 'replaced'; moduleInstanceId: string | null }>;
	} | null;
}

/** Every explorer pane of the centre, the active and inspector ones first. */
function explorerPanes(center: CenterTabsLike | null): (PaneContext | undefined)[] {
	if (!center) return [];
	const panes = (center.tabsArray ?? []).filter((t) => t.isFileExplorer && t.pane).map((t) => t.pane);
	return [center.activeExplorerPane, center.inspectorExplorerPane, ...panes];
}

/** The window's host for the plug-in objects, made once per core. */
export function coreHost(core: CoreForPlugins): PluginApiHost {
	let host = hosts.get(core);
	if (host) return host;
	host = windowPluginApiHost({
		invoke: core.bridge.invoke,
		invokePlugin: core.bridge.invokePlugin,
		settings: (id) => core.pluginSettings.getAPI(id),
		events: core.events,
		config: core.config,
		state: core.state,
		panes: () => explorerPanes(core.explorerPanes),
		activePane: () => core.activePane,
		openPageTab: (options) => core.center?.openPageTab?.(options),
		modules: {
			provider: (id) => core.registries.modules.getModule(id),
			openCenter: async (id, state, options) => {
				if (!core.center?.openModuleTab) throw new Error('Centre tabs are not available in this window');
				return core.center.openModuleTab(id, state, options);
			}
		},
		openPageForFile: async (pane, entry) => {
			const { openPaneEntryPage } = await import('$lib/workspace/lifecycle/workspace-command-actions');
			return openPaneEntryPage(core, pane as never, entry);
		},
		confirm: async (options) => (await import('brenmoor-ui')).getModalManager().confirm(options),
		files: windowFileServices(core)
	});
	hosts.set(core, host);
	return host;
}

const hosts = new WeakMap<object, PluginApiHost>();

/** Binary reads and writes, watches, the folder picker, "Open in File Manager" and asset addresses of this window. */
function windowFileServices(core: CoreForPlugins): NonNullable<PluginApiHost['files']> {
	return {
		readBinary: async (path, plugin) => {
			const { normalizeBinaryReadPayload } = await import('$lib/shared/binary-ipc');
			return normalizeBinaryReadPayload(await core.bridge.invoke<unknown>('read_plugin_binary_file_cmd', { path }, plugin ? { plugin } : undefined));
		},
		writeBinary: async (path, bytes, options, plugin) =>
			(await import('$lib/shared/binary-ipc')).writePluginBinaryFile(path, bytes, options, plugin),
		listen: core.bridge.listen,
		reveal: (path) => core.bridge.invokePlugin('opener', 'reveal_item_in_dir', { path }),
		confirmReveal: async (path) =>
			(await import('brenmoor-ui')).getModalManager().confirm({
				title: 'Show in File Manager?',
				message: `A plugin asks to show ${path} in the system file manager.`,
				confirmLabel: 'Show'
			}),
		assetUrl: assetAddress,
		pickDirectory: async ({ title, initialPath }) => (await import('$lib/explorer/dialogs/open-dialogs')).openFolderPicker(initialPath, title),
		defaultPickerFolder: () => core.activePane?.currentPath || (core.config as { defaultNewTabDirectory?: string }).defaultNewTabDirectory || undefined,
		folderIcon: () => getFolderIcon(),
		fileIcon: (name) => fileIcon(name)
	};
}

/** Adds the host-trusted members to a built-in plug-in's object, keeping the members it already has. */
export function fillHostTrustedAPI(api: object, core: CoreForPlugins, plugin: { id: string; database?: unknown }): void {
	const base = createPluginAPI(plugin.id, coreHost(core), { database: plugin.database as never });
	for (const [key, value] of Object.entries(base)) if (!(key in api)) (api as Record<string, unknown>)[key] = value;
}
