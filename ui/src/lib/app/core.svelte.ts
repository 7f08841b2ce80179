// The window's core object: owns its managers, runs its start-up and takes opens from outside.
import { ConfigManager } from '$lib/config';
import { StateManager } from '$lib/session';
import { getProviderRegistries, loadBuiltinPreviewPlugins, PluginManager, registerBuiltinPlugins, type ProviderRegistries } from '$lib/plugins';
import type { ModuleProvider, PluginAPI } from '$lib/plugins/types';
import { endPluginFileWatches } from '$lib/plugins/api/plugin-watches';
import { refreshViewCommands } from '$lib/plugins/builtin/commands';
import { PluginSettingsService } from '$lib/plugins/settings/plugin-settings.svelte';
import { PREVIEW_PLUGINS_WITH_SETTINGS } from '$lib/plugins/builtin/preview/settings-ids';
import { getThemeManager, registerBuiltinThemes } from 'brenmoor-ui';
import { EventManager, getEventManager } from './events';
import { FolderPresentationIndex } from './folder-presentation';
import { FolderStoreClient } from './folder-store';
import { currentAppPlatform } from './platform';
import { resolveCoreShell, type CoreShell } from './shell';
import { errorMessage } from './error';
import { repairUnreadableDockArrangement } from './dock-guard';
import type { BuiltinCommandHost } from '$lib/plugins/builtin/commands';
import { THUMBNAIL_FAMILY } from '$lib/explorer/view-model/columns';
import { consumePendingOsOpen, takeOsOpenEarly, type OsOpenBatch, type OsOpenIntakeHost } from '$lib/explorer/opener/os-open-intake';
import type { FileOpener } from '$lib/explorer/opener/file-opener';
import { getToastManager, preloadPluginIcons } from 'brenmoor-ui';
import { KeyValueStore } from '$lib/session/kv-store';
import type { PaneContext } from '$lib/layout';
import { createWindowCommandManager, type CommandManager } from './commands';
import { createWindowShortcutManager, SHORTCUTS_STATE_NAME, type ShortcutManager } from './shortcuts';
import { emitPreferencesChanged, PREFERENCES_CHANGED_EVENT } from './preferences';
import { createPreviewAPI } from '$lib/preview/preview-api';
import { createEventsAPI } from '$lib/plugins/api/events-api';
import { normalizeFileMetadataDisplayAsDefaults } from '$lib/metadata/file-metadata-display-as.logic';
import { bindFileMetadataDisplayAsDefaults } from '$lib/metadata/file-metadata-display-as-defaults';
import { installMetadataMetricListener } from './debug/perf-metrics';
import { isDevelopmentBuild } from './build-flags';
import type { FirstReads } from '$lib/plugins/loader/first-reads';
import { whenFirstRowsDrawn } from '$lib/core/first-rows';

/** What the plug-in manager asks of the dock manager and the centre tabs. */
interface PluginDocks {
	findModulesByType(type: string): { instance: { id: string; type: string } }[];
	removeModule(id: string): Promise<void>;
	revealModule(type: string, options: { createIfMissing?: boolean; focus?: boolean; state?: unknown }): unknown;
}

interface PluginCenterTabs {
	tabsArray?: readonly { id: string; moduleInstance?: { id: string; type: string } | null }[];
	closeTab(tabId: string): Promise<void>;
}

export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
export type PluginInvoke = <T>(plugin: string, command: string, args?: Record<string, unknown>) => Promise<T>;

/** The core's command channel as one window sees it. */
export interface CoreBridge {
	invoke: Invoke;
	invokePlugin: PluginInvoke;
	listen: <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
	emit: (event: string, payload?: unknown) => Promise<void>;
	windowLabel: () => string | undefined;
	pathname: () => string;
}

export interface Notifier {
	error(message: string, description?: string): void;
	warning(message: string, description?: string): void;
}

/** The contract of managers that take part in start-up. */
export interface CoreModule {
	init(): void;
	destroy?(): void;
	ready?(): Promise<void>;
	reload?(): Promise<void>;
}

export interface DocksModule extends CoreModule {
	/** `read`: the stored dock arrangement, already read by the start-up check. */
	init(read?: { arrangement: string | null }): void;
}

export interface StartupJob {
	id: string;
	run(): Promise<void>;
}

/** The center and its Layouts, as the start-up needs them. */
export interface LayoutsHost extends CoreModule {
	/** `loadsAfter`: the restored tabs' folders are listed once it settles. */
	restoreActive(options?: { loadsAfter?: Promise<unknown> }): Promise<boolean>;
	scheduleSave(): void;
	/** The folder the active Layout's active tab shows and its view mode, once the catalog names them. */
	activeExplorerPane?(): Promise<{ path: string; viewMode?: unknown; id?: string; activeSavedViewsByScope?: Record<string, string | null> } | null>;
}

/** Where opened folders and files go; filled by the center. */
export interface CenterOpener {
	openExternalLocation(path: string, options?: { disposition?: 'current' | 'new-tab' }): Promise<unknown>;
	openFileTab(path: string, options?: { skipReplacement?: boolean; originatingPaneId?: string }): Promise<unknown>;
	openPageTab?(options: { subjectPath: string; skipReplacement?: boolean; [key: string]: unknown }): Promise<unknown>;
	openModuleTab?(moduleType: string, state: unknown, options?: { sourcePaneId?: string }): Promise<{ status: 'created' | 'focused' | 'replaced'; moduleInstanceId: string | null }>;
	navigateActivePane?(path: string): Promise<unknown>;
	openHelpTab?(slug?: string): Promise<unknown>;
	setHelpTabSlug?(slug: string): Promise<void>;
	setHelpDocSet?(set: 'user' | 'developer'): Promise<void>;
	presentsFileInPageTab?(path: string): boolean;
	/** The paths open in page tabs (reactive). */
	openFilePaths?(): string[];
}

/** Feature managers of later work, in the order the main bootstrap initialises them. */
export const EARLY_FEATURES = [
	'workspaceTagIndex',
	'globalTags',
	'favorites',
	'layouts',
	'savedViews',
	'directoryColumnLayout',
	'directoryHeaderPreferences'
] as const;
export const LATE_FEATURES = [
	'tutorials',
	'help',
	'driveMonitor',
	'networkBookmarks',
	'audio',
	'updater'
] as const;

export interface CoreOptions {
	bridge: CoreBridge;
	notify?: Notifier;
	startupJobs?: StartupJob[];
	events?: EventManager;
	registries?: ProviderRegistries;
	applyTheme?: (scheme: string, light: string, dark: string) => void;
}

interface PendingCaptureOpen {
	path: string;
	folderId?: string;
	memberId?: string;
}

const silentNotifier: Notifier = { error: () => {}, warning: () => {} };

/** The community plug-ins' first reads, begun once the first state names enabled plug-ins. */
interface CommunityStart {
	module: typeof import('$lib/plugins/loader/first-reads');
	reads: FirstReads;
	ids: string[];
}

function deferred() {
	let resolve!: () => void;
	const promise = new Promise<void>((r) => (resolve = r));
	return { promise, resolve };
}

export class Core {
	readonly bridge: CoreBridge;
	readonly config: ConfigManager;
	readonly state: StateManager;
	readonly events: EventManager;
	readonly folderPresentation: FolderPresentationIndex;
	readonly folderStore: FolderStoreClient;
	readonly registries: ProviderRegistries;
	readonly plugins: PluginManager;
	readonly pluginSettings: PluginSettingsService;
	readonly startupJobs: StartupJob[];

	/** Managers of other parts, registered by name before start-up reaches them. */
	features: Record<string, CoreModule | undefined> = {};
	layouts: LayoutsHost | null = null;
	modules: DocksModule | null = null;
	readonly shortcuts: ShortcutManager;
	readonly commands: CommandManager;
	center: CenterOpener | null = null;
	/** What a double-click and a favourite file open with; set by the window before start-up. */
	fileOpener: FileOpener | null = null;
	/** What the built-in commands run on; set by the window before start-up. */
	commandHost: BuiltinCommandHost | null = null;
	/** Asks for a folder's rows before its pane exists; set by the window before start-up. */
	/** Asks for a folder's rows ahead of its pane; answers what lets them go unclaimed. */
	prefetchFolder: ((path: string, pane?: { id?: string; activeSavedViewsByScope?: Record<string, string | null> }) => (() => void) | void) | null = null;
	/** Readies the listing channel, so the first folder's open waits for nothing else. */
	prepareFolderReads: (() => void) | null = null;
	/** The center's explorer panes; filled when the layout runtime attaches. */
	explorerPanes: { activeExplorerPane?: PaneContext; inspectorExplorerPane?: PaneContext } | null = null;

	shellKind = $state<CoreShell>('main');
	startupError = $state<string | null>(null);
	bootstrapError = $state<string | null>(null);
	isReady = $state(false);
	isAppBootstrapped = $state(false);
	isSettingsReady = $state(false);
	systemPaths = $state.raw<Record<string, string>>({});

	#notify: Notifier;
	#prepared = deferred();
	#ready = deferred();
	#plugins: Promise<void> | null = null;
	#builtinPlugins: Promise<void> | null = null;
	#builtinsWithPreviews: Promise<void> | null = null;
	#heldOsOpen: Promise<OsOpenBatch | null> | null = null;
	#heldCaptureOpen: Promise<PendingCaptureOpen | null> | null = null;
	/** Settles when the first intake has opened what start-up held. */
	#firstIntake = deferred();
	/** The restored center takes opens from outside (a moment before the window is ready). */
	#centerRestored = false;
	#startupIntake: Promise<void> | null = null;
	#appBootstrap: Promise<void> | null = null;
	#systemPathsLoad: Promise<void> | null = null;
	#settingsStarted = false;
	#startInFlight = false;
	#metricListener: Promise<() => void> | null = null;
	#applyTheme: CoreOptions['applyTheme'];
	#columnSync: { unsubscribe(): void } | null = null;

	constructor(options: CoreOptions) {
		const { bridge } = options;
		this.bridge = bridge;
		this.#notify = options.notify ?? silentNotifier;
		this.#applyTheme = options.applyTheme;
		this.startupJobs = options.startupJobs ?? [];
		this.events = options.events ?? getEventManager();
		this.registries = options.registries ?? getProviderRegistries();
		this.folderPresentation = new FolderPresentationIndex(bridge.invoke);
		this.folderStore = new FolderStoreClient(bridge.invoke);
		this.config = new ConfigManager({
			invoke: bridge.invoke,
			platform: currentAppPlatform,
			applyZoom: (level) => bridge.invokePlugin('webview', 'set_webview_zoom', { value: level }),
			emit: (id, payload) => this.#emitSafely(id, payload),
			previewProviderFor: (ext) => this.registries.previews.getProvidersForExtension(ext)[0]?.id ?? null,
			reportLoadError: (message) => this.#notify.error('Could not read the preferences', message),
			normalizeDisplayAs: normalizeFileMetadataDisplayAsDefaults
		});
		bindFileMetadataDisplayAsDefaults({
			get: () => this.config.fileMetadataDisplayAsDefaults,
			set: (fieldId, formatId) => this.config.setFileMetadataDisplayAs(fieldId, formatId)
		});
		this.state = new StateManager({
			invoke: bridge.invoke,
			invokePlugin: bridge.invokePlugin,
			emit: (id, payload) => this.#emitSafely(id, payload),
			warmFolderPresentation: (summaries) => this.folderPresentation.warmFromSummaries(summaries),
			reportRecovery: (message, backupPath) =>
				this.#notify.warning(message, backupPath ? `The previous file was copied to ${backupPath}.` : undefined),
			pendingChanges: typeof sessionStorage === 'undefined' ? undefined : sessionStorage
		});
		this.shortcuts = createWindowShortcutManager({
			openStore: async () => {
				const path = await bridge.invoke<string>('get_state_file_path_cmd', { name: SHORTCUTS_STATE_NAME });
				return KeyValueStore.open(bridge.invokePlugin, path);
			},
			announce: () => emitPreferencesChanged(bridge.emit)
		});
		this.commands = createWindowCommandManager({
			shortcuts: this.shortcuts,
			activeExplorerPane: () => this.activePane,
			inspectorExplorerPane: () => this.inspectorExplorerPane,
			toasts: getToastManager(),
			session: this.state
		});
		this.pluginSettings = new PluginSettingsService(this.state);
		this.plugins = new PluginManager({
			registries: this.registries,
			events: this.events,
			commands: this.commands,
			shortcuts: this.shortcuts,
			settings: this.pluginSettings,
			// The built-in folder cache creates its table on first use, so start-up does not wait for it.
			initializeDatabase: async (id, schema) => {
				if (id.startsWith('quorex.')) return;
				await (await import('$lib/plugins/database/plugin-database')).initializePluginDatabase(id, schema as never, bridge.invoke);
			},
			preloadIcons: (icons) => preloadPluginIcons(icons),
			endFileWatches: (id) => endPluginFileWatches(id),
			openModule: (provider) => this.#openModule(provider),
			modules: {
				panelInstances: (type) =>
					(this.#dockManager()?.findModulesByType(type) ?? []).map((m) => ({ instanceId: m.instance.id, type: m.instance.type, instance: m.instance })),
				centerTabs: (type) =>
					(this.#centerTabs()?.tabsArray ?? []).flatMap((tab) =>
						tab.moduleInstance?.type === type ? [{ tabId: tab.id, instanceId: tab.moduleInstance.id, type, instance: tab.moduleInstance }] : []
					),
				removePanelInstance: (instanceId) => void this.#dockManager()?.removeModule(instanceId),
				closeCenterTab: (tabId) => void this.#centerTabs()?.closeTab(tabId),
				scheduleLayoutSave: () => this.scheduleLayoutSave()
			},
			// Only installed plug-ins carry theme folders; the theme code loads with the first of them.
			themes: {
				registerPluginThemes: async (id) => {
					if (!id.startsWith('quorex.')) await (await this.#pluginThemes()).registerPluginThemes(id);
				},
				commitPluginThemeRegistration: async (id) => {
					if (!id.startsWith('quorex.')) await (await this.#pluginThemes()).commitPluginThemeRegistration(id);
				},
				unregisterPluginThemes: (id) => this.#pluginThemeLoader?.unregisterPluginThemes(id),
				commitPluginThemeRemoval: (id) => this.#pluginThemeLoader?.commitPluginThemeRemoval(id),
				getRegisteredThemes: (id) => this.#pluginThemeLoader?.getRegisteredThemes(id) ?? []
			},
			// Built-ins get the host-trusted object (a preview plug-in's adds the preview members): its settings and
			// events are there at activation, its other members load after first paint.
			builtinApi: (plugin) => {
				const api: Partial<PluginAPI> = plugin.providers?.some((p) => p.type === 'preview')
					? this.#previewAPI(plugin.id)
					: { pluginId: plugin.id };
				api.settings = this.pluginSettings.getAPI(plugin.id);
				api.events = createEventsAPI(plugin.id, this.events);
				void import('./plugin-api-host').then((m) => m.fillHostTrustedAPI(api, this, plugin));
				return api as PluginAPI;
			}
		});
	}

	#pluginThemeLoader: import('$lib/plugins/theme-loader').PluginThemeLoader | null = null;

	/** The dock manager, once the layout runtime attached it. */
	#dockManager() {
		return this.modules as unknown as PluginDocks | null;
	}

	#centerTabs() {
		return this.explorerPanes as unknown as PluginCenterTabs | null;
	}

	/**
	 * A module's key binding: a module that starts in the centre opens a centre tab there, any other is
	 * revealed in the panels (created when missing) and focused; both with the provider's default state.
	 */
	#openModule(provider: ModuleProvider): void {
		const state = provider.getDefaultState?.();
		if (provider.defaultPosition === 'center' && this.registries.modules.canPlaceInPosition(provider.id, 'center')) {
			void this.center?.openModuleTab?.(provider.id, state).catch((err) => console.error(`Could not open "${provider.name}"`, err));
			return;
		}
		this.#dockManager()?.revealModule(provider.id, { createIfMissing: true, focus: true, state });
	}

	async #pluginThemes() {
		if (this.#pluginThemeLoader) return this.#pluginThemeLoader;
		const [{ connectPluginThemes }, { existingPluginLoader }] = await Promise.all([
			import('$lib/plugins/loader/theme-connector'),
			this.#loader()
		]);
		this.#pluginThemeLoader ??= connectPluginThemes(
			this.bridge.invoke,
			getThemeManager(),
			this.config,
			(id) => existingPluginLoader()?.checkedFiles(id),
			(id, filename) => existingPluginLoader()?.verifiedText(id, filename)
		);
		return this.#pluginThemeLoader;
	}

	#previewAPI(pluginId: string) {
		return createPreviewAPI(pluginId, {
			invoke: this.bridge.invoke,
			extractMetadata: (file) => this.registries.metadata.extractMetadata(file),
			openFileTab: (path, options) => this.center?.openFileTab(path, options),
			activePaneId: () => this.activePane?.id,
			navigateTo: (path) => this.center?.navigateActivePane?.(path),
			refreshActivePane: () => {
				const explorer = this.activePane?.explorer as { refresh?(): Promise<void> } | undefined;
				return explorer?.refresh?.();
			},
			selectInActivePane: (path) => this.activePane?.selectIfListed?.(path)
		});
	}

	/** The active explorer pane, if the active tab is one. */
	get activePane(): PaneContext | undefined {
		return this.explorerPanes?.activeExplorerPane;
	}

	/** The pane of the most recently activated explorer tab. */
	get inspectorExplorerPane(): PaneContext | undefined {
		return this.explorerPanes?.inspectorExplorerPane;
	}

	get isMainShell(): boolean {
		return this.shellKind === 'main';
	}

	// Start-up and readiness

	init(): void {
		this.events.init();
		if (typeof window !== 'undefined') this.state.flushOnPageHide(window, document);
		void this.#startupRun();
	}

	startupPrepared(): Promise<void> {
		return this.#prepared.promise;
	}

	ready(): Promise<void> {
		return this.#ready.promise;
	}

	async storageReady(): Promise<void> {
		await Promise.all([this.config.ready(), this.state.ready()]);
	}

	async startupReady(): Promise<void> {
		this.config.init();
		await this.config.ready();
	}

	/** Settles once the built-in and the enabled community plug-ins are active, the previews' code loaded. */
	pluginsReady(): Promise<void> {
		this.#startPlugins();
		void this.registries.previews.ready();
		return this.#plugins!;
	}

	/**
	 * Registers the built-in plug-ins. The previews' code loads apart: once the window's first rows are
	 * drawn, or earlier when a preview is asked for (`registries.previews.ready`), the restored tab is a
	 * tile view or a community plug-in waits to register; a tab that shows a
	 * preview shows it once it is in. The community plug-ins start after both, in the same order as before.
	 */
	#startPlugins(): void {
		if (this.#plugins) return;
		// The community plug-ins' state is asked for beside the built-ins' activation, not after it.
		const community = this.#askCommunityPlugins();
		const builtins = registerBuiltinPlugins(this.plugins, {
			commandHost: this.commandHost ?? undefined,
			refreshViewModeCommands: () => {
				if (this.commandHost) refreshViewCommands(this.commands, this.commandHost);
			},
			registerBuiltinThemes: () => registerBuiltinThemes(getThemeManager())
		});
		this.#builtinPlugins = builtins;
		let previewsIn!: (outcome: Promise<void>) => void;
		const previews = new Promise<void>((resolve) => (previewsIn = resolve));
		this.registries.previews.deferLoad(() => {
			// Their code, their stored settings and the other built-ins' activation go at once: a tile
			// view's first pictures wait for all three.
			this.pluginSettings.readAhead(PREVIEW_PLUGINS_WITH_SETTINGS);
			const code = loadBuiltinPreviewPlugins();
			code.catch(() => {});
			const registered = builtins.catch(() => {}).then(async () => registerBuiltinPlugins(this.plugins, {}, await code));
			previewsIn(registered);
			return registered;
		});
		if (this.#previewsWanted) void this.registries.previews.preloadThumbnails();
		this.#builtinsWithPreviews = Promise.all([builtins, previews]).then(() => {});
		this.#plugins = this.#builtinsWithPreviews.then(() => community.start());
	}

	/**
	 * Settles once every built-in plug-in, the previews among them, is active: community plug-ins
	 * register after it. Asked for, the previews' code loads now rather than once the page is idle.
	 */
	builtinsActive(): Promise<void> {
		this.#startPlugins();
		void this.registries.previews.ready();
		return this.#builtinsWithPreviews!;
	}

	/** Settles once the built-in plug-ins but the previews are active: what the window draws first waits for these only. */
	builtinPluginsReady(): Promise<void> {
		this.#startPlugins();
		return this.#builtinPlugins!;
	}

	#communityLoaderStarted = false;
	#loaderModule: Promise<typeof import('$lib/plugins/loader')> | null = null;

	/** The loader's code, imported once for the plug-ins and their themes. */
	#loader(): Promise<typeof import('$lib/plugins/loader')> {
		return (this.#loaderModule ??= import('$lib/plugins/loader'));
	}

	/**
	 * The loader's code loads only once a community plug-in is enabled, here or in another window.
	 * The first state is read now; once it names an enabled plug-in, the loader's first reads (each
	 * enabled plug-in's manifest among them) go out and a hidden frame for each begins
	 * loading, beside the built-ins' activation and the first rows. The loader starts with those reads
	 * once the first rows are drawn; its plug-ins register once the built-ins are active, and `start`
	 * waits for it (or, with none enabled at first, looks again).
	 */
	#askCommunityPlugins(): { start(): Promise<void> } {
		const readState = () => this.bridge.invoke<{ enabled?: string[] }>('get_plugins_state_cmd').catch(() => null);
		const first = readState().then((state) => this.#beginCommunityStart(state));
		let early: Promise<CommunityStart | null> | null = first;
		let started = false;
		const look = async () => {
			let reads: FirstReads | undefined;
			if (!this.#communityLoaderStarted || early) {
				const begun = early ?? readState().then((state) => this.#beginCommunityStart(state));
				early = null;
				const start = await begun;
				if (!this.#communityLoaderStarted) return;
				reads = start?.reads;
				// The loader's module is asked for first, then the plug-ins' code, before what else the first rows let go.
				void this.#loader().catch(() => {});
				if (start) start.module.readEnabledCode(start.reads, start.ids);
				// The plug-ins' call handler loads while the first reads are answered.
				void import('$lib/plugins/api/plugin-api').catch(() => {});
			}
			// The theme code loads while the plug-ins' files are read, not after their frames start.
			void this.#pluginThemes().catch(() => {});
			try {
				const { getPluginLoader } = await this.#loader();
				await getPluginLoader(this, reads).resync();
			} finally {
				this.communityChecked.resolve();
			}
		};
		// One look at a time: a change announced while the loader starts is looked at once it has
		// started, never by a second start beside it.
		let looking: Promise<void> = Promise.resolve();
		const check = () => (looking = looking.then(look, look));
		// A loader the first state asks for starts once the first rows are drawn: its plug-ins' code
		// runs while the built-ins finish, and they register once those are active.
		const begun = first.then(
			(start) => {
				if (!start) this.communityChecked.resolve();
				return start ? whenFirstRowsDrawn().then(() => check().then(() => true, () => true)) : false;
			},
			() => {
				this.communityChecked.resolve();
				return false;
			}
		);
		// An enable or approval in another window reaches this one through the preferences event;
		// one that comes before the built-ins are active is looked at once they are.
		let whenStarted!: () => void;
		const builtinsActive = new Promise<void>((resolve) => (whenStarted = resolve));
		void this.bridge
			.listen(PREFERENCES_CHANGED_EVENT, () => {
				// Until the loader has begun, the state is read again.
				if (!this.#communityLoaderStarted) early = null;
				void builtinsActive.then(() => check()).catch(() => {});
			})
			.catch(() => {});
		return {
			start: async () => {
				if (started) return;
				started = true;
				whenStarted();
				if (!(await begun)) await check().catch(() => {});
				performance.mark('quorex-community-plugins-ready');
			}
		};
	}

	/**
	 * When `state` names an enabled plug-in and the loader has not begun: the loader's first reads,
	 * begun now (the state is their first answer, not read again), and a hidden frame for each enabled
	 * plug-in begins loading. Null otherwise.
	 */
	#beginCommunityStart(state: { enabled?: string[] } | null): Promise<CommunityStart | null> | null {
		const ids = state?.enabled ?? [];
		const enabled = ids.length;
		if (!enabled || this.#communityLoaderStarted) return null;
		this.#communityLoaderStarted = true;
		// Their code loads apart from the window's first script; without it the loader reads for itself.
		const started = import('$lib/plugins/loader/first-reads').then(
			(module) => ({
				module,
				ids,
				reads: module.beginFirstReads(this.bridge.invoke, [...module.LOADER_FIRST_READS, ...module.enabledPluginReads(ids)], {
					get_plugins_state_cmd: Promise.resolve(state)
				})
			}),
			() => null
		);
		// The first frame is made at once; until the window's first rows are drawn, the others only when nothing else waits.
		void import('$lib/plugins/realm/plugin-realm')
			.then((realm) => realm.prewarmRealmFrames(enabled, whenFirstRowsDrawn()))
			.catch(() => {});
		return started;
	}

	/**
	 * Settled by the loader once the community plug-ins' start has read and checked their files (after
	 * the first rows are drawn), or here when the first state names none enabled: the chrome that
	 * mounts after the first rows waits for it, so its code and drawing come after the loader's.
	 */
	readonly communityChecked = deferred();

	themesReady(): Promise<void> {
		return this.builtinPluginsReady();
	}

	retryStartup(): void {
		this.startupError = null;
		void this.#startupRun();
	}

	/** The system folders are asked for once; callers share that answer (a failed ask is retried). */
	loadSystemPaths(): Promise<void> {
		this.#systemPathsLoad ??= this.#askSystemPaths();
		return this.#systemPathsLoad;
	}

	async #askSystemPaths(): Promise<void> {
		try {
			const paths = await this.bridge.invoke<Record<string, string>>('get_system_paths_cmd');
			this.systemPaths = paths && typeof paths === 'object' ? { ...paths } : {};
		} catch {
			this.systemPaths = {};
			this.#systemPathsLoad = null;
		}
	}

	scheduleLayoutSave(): void {
		this.layouts?.scheduleSave();
	}

	async #startupRun(): Promise<void> {
		if (this.#startInFlight) return;
		this.#startInFlight = true;
		try {
			this.shellKind = resolveCoreShell(this.bridge.windowLabel(), this.bridge.pathname());
			// Metric traces exist in development builds only; a release bundle carries none of their code.
			if (isDevelopmentBuild && this.shellKind === 'main') this.#metricListener ??= installMetadataMetricListener(this.bridge.listen);
			try {
				await this.#runStartupUpdates();
				// The preferences, which the rest of start-up waits for, are asked for first; the main
				// window's session is read beside them, and the folders it opens first are asked for
				// beside both.
				const configured = this.startupReady();
				if (this.shellKind === 'main') {
					this.state.init();
					this.#askForFirstFolders();
				}
				await configured;
			} catch (err) {
				this.startupError = errorMessage(err);
				return;
			}
			this.#prepared.resolve();
			if (this.shellKind === 'main') {
				try {
					await this.bootstrapApp();
				} catch (err) {
					this.bootstrapError = errorMessage(err);
					console.error('Main window bootstrap failed:', err);
				}
			}
		} finally {
			this.#startInFlight = false;
		}
	}

	async #runStartupUpdates(): Promise<void> {
		const result = await this.bridge.invoke<{ completedJobIds?: string[] }>('run_startup_updates_cmd');
		const done = new Set(result?.completedJobIds ?? []);
		const ran: string[] = [];
		for (const job of this.startupJobs) {
			if (done.has(job.id)) continue;
			await job.run();
			ran.push(job.id);
		}
		if (ran.length > 0) await this.bridge.invoke('record_completed_startup_updates_cmd', { jobIds: ran });
	}

	bootstrapApp(): Promise<void> {
		this.#appBootstrap ??= this.#bootstrapApp();
		return this.#appBootstrap;
	}

	async #bootstrapApp(): Promise<void> {
		this.isAppBootstrapped = true;
		// A fresh home's first Layout starts in the home folder: the system folders are asked for first.
		void this.loadSystemPaths();
		// The dock arrangement is checked beside the rest of the start; only the docks wait for it.
		const docksChecked = this.modules ? repairUnreadableDockArrangement(this.bridge.invoke, this.#notify) : Promise.resolve(null);
		docksChecked.catch(() => {});
		this.events.init();
		this.state.init();
		for (const name of EARLY_FEATURES) this.#feature(name)?.init();
		this.#askForFirstFolders();
		this.#subscribeFileChanges();
		this.#installColumnLayoutSync();
		this.shortcuts.init();
		this.commands.init();
		for (const name of LATE_FEATURES) this.#feature(name)?.init();
		// The plug-ins register while the dock arrangement is checked: their settings are read beside it.
		this.#startPlugins();
		this.#plugins!.catch((err) => console.error('Plug-in registration failed:', err));
		const arrangement = await docksChecked;
		this.modules?.init({ arrangement });
		await this.#restoreActiveLayout();
	}

	// The rows the window shows first are asked for as soon as their folder is known, beside the
	// plug-in registration and the rest of the restore: the active tab's folder, which the Layout
	// names, and the first folder the operating system handed over, which the intake opens once
	// the window is ready.
	#askForFirstFolders(): void {
		if (!this.prefetchFolder || this.#firstFoldersAsked) return;
		this.#firstFoldersAsked = true;
		// The first path handed over is asked for as a folder beside its lookup, and let go if the
		// lookup finds it is not the first folder.
		let guess: { path: string; letGo: () => void } | null = null;
		const held = takeOsOpenEarly(this.osOpenIntake, (paths) => {
			if (paths[0]) guess = { path: paths[0], letGo: this.prefetchFolder?.(paths[0]) ?? (() => {}) };
		});
		this.#heldOsOpen = held;
		this.prepareFolderReads?.();
		// The opens are taken now and opened in their order once the window is ready.
		this.#heldCaptureOpen = this.#takeCaptureOpen();
		this.#heldCaptureOpen.catch(() => {});
		// A folder handed over takes the active tab, whose own folder is then not asked for.
		void held.then(
			(batch) => {
				const folder = batch?.plan.folders[0];
				if (guess && guess.path !== folder) guess.letGo();
				if (folder) {
					if (guess?.path !== folder) this.prefetchFolder?.(folder);
				} else void this.#askForActiveFolder();
			},
			() => {
				guess?.letGo();
				void this.#askForActiveFolder();
			}
		);
	}

	#firstFoldersAsked = false;

	/** While a folder handed over is opened first, the restored tabs' folders wait for it. */
	#restoredLoadsAfter(): Promise<unknown> | undefined {
		const held = this.#heldOsOpen;
		if (!held) return undefined;
		return held.then(
			(batch) => (batch?.plan.folders.length ? this.#firstIntake.promise : undefined),
			() => undefined
		);
	}

	async #askForActiveFolder(): Promise<void> {
		if (!this.prefetchFolder || !this.layouts?.activeExplorerPane) return;
		const pane = await this.layouts.activeExplorerPane().catch(() => null);
		if (!pane) return;
		this.prefetchFolder(pane.path, pane);
		// A tile view asks for its pictures as it mounts: the previews' code and their tile pictures' load with the
		// plug-ins, not once it has mounted, and the core starts the programs that make the pictures while the page starts.
		if (THUMBNAIL_FAMILY.has(pane.viewMode as string)) {
			this.#wantPreviews();
			this.bridge.invoke('prepare_image_thumbnails_cmd').catch(() => {});
		}
	}

	#previewsWanted = false;

	#wantPreviews(): void {
		this.#previewsWanted = true;
		if (this.#plugins) void this.registries.previews.preloadThumbnails();
	}

	async #restoreActiveLayout(): Promise<void> {
		// A community plug-in's restored tab shows as unavailable until its plug-in starts; a preview
		// tab shows its file once the previews' code is in.
		await this.builtinPluginsReady();
		await Promise.all([this.config.ready(), this.state.ready(), this.modules?.ready?.(), this.layouts?.ready?.()]);
		const loadsAfter = this.#restoredLoadsAfter();
		const restored = this.layouts && (loadsAfter ? this.layouts.restoreActive({ loadsAfter }) : this.layouts.restoreActive());
		if (this.layouts && !(await restored)) throw new Error('Could not restore the active Layout');
		// What start-up held opens before the window first draws: its folder's reads go out first
		// and are answered while the window draws.
		this.#centerRestored = true;
		this.#startupIntake = this.runIntake();
		await new Promise((resolve) => setTimeout(resolve, 0));
		this.isReady = true;
		this.#ready.resolve();
		this.events.requestLayoutSettled('window-restore');
	}

	/** The updater, made once its code is in: started at once when the window's start has passed the point that starts it. */
	provideUpdater(updater: CoreModule): void {
		if (this.features.updater) return;
		this.features.updater = updater;
		if (this.isAppBootstrapped || this.#settingsStarted) updater.init();
	}

	async bootstrapSettingsApp(): Promise<void> {
		if (this.#settingsStarted) return;
		this.#settingsStarted = true;
		this.events.init();
		this.state.init();
		this.shortcuts.init();
		this.commands.init();
		this.#feature('updater')?.init();
		await Promise.all([this.config.ready(), this.state.ready(), this.shortcuts.ready()]);
		void this.loadSystemPaths();
		this.isSettingsReady = true;
	}

	// Opens from outside

	/** The window as the intake of operating-system opens reads it. */
	get osOpenIntake(): OsOpenIntakeHost {
		const core = this;
		return {
			get shellKind() {
				return core.shellKind;
			},
			get startupError() {
				return core.startupError;
			},
			get isReady() {
				return core.#acceptsOpens;
			},
			get center() {
				return core.center;
			},
			invoke: (name, args) => core.bridge.invoke(name, args),
			listen: (event, handler) => core.bridge.listen(event, handler),
			emit: (id, payload) => core.#emitSafely(id, payload),
			notifyError: (message) => core.#notify.error(message),
			takeHeldBatch: () => {
				const held = core.#heldOsOpen;
				core.#heldOsOpen = null;
				return held;
			}
		};
	}

	/** Opens what the browser capture host asked for; the first run takes what start-up held. */
	async consumePendingCaptureOpen(): Promise<void> {
		if (this.shellKind !== 'main' || !this.#acceptsOpens) return;
		const held = this.#heldCaptureOpen;
		this.#heldCaptureOpen = null;
		try {
			const pending = await (held ?? this.#takeCaptureOpen());
			if (!pending?.path || !pending.folderId || !this.center) return;
			if (pending.memberId) {
				await this.center.openPageTab?.({
					workspaceId: pending.folderId,
					workspaceRootPath: pending.path.replace(/[/\\][^/\\]*$/, '') || pending.path,
					fileId: pending.memberId,
					subjectPath: pending.path,
					contentMode: 'page',
					skipReplacement: true
				});
			} else await this.center.navigateActivePane?.(pending.path);
		} catch {
			// a failed intake ends silently; the next focus tries again
		}
	}

	#takeCaptureOpen(): Promise<PendingCaptureOpen | null> {
		return this.bridge.invoke<PendingCaptureOpen | null>('take_pending_capture_open_cmd');
	}

	async runIntake(): Promise<void> {
		try {
			await this.consumePendingCaptureOpen();
			await consumePendingOsOpen(this.osOpenIntake);
		} finally {
			if (this.#acceptsOpens) this.#firstIntake.resolve();
		}
	}

	/** The intake the main window's start-up began with its restore, else a fresh one. */
	startupIntake(): Promise<void> {
		const started = this.#startupIntake;
		this.#startupIntake = null;
		return started ?? this.runIntake();
	}

	get #acceptsOpens(): boolean {
		return this.isReady || this.#centerRestored;
	}

	// Preferences

	applyThemeFromConfig(): void {
		this.#applyTheme?.(this.config.colorScheme, this.config.lightTheme, this.config.darkTheme);
	}

	// Internals

	#feature(name: string): CoreModule | undefined {
		if (name === 'layouts') return this.layouts ?? undefined;
		return this.features[name];
	}

	#subscribeFileChanges(): void {
		type Paths = { path?: string; oldPath?: string; newPath?: string };
		const previews = this.features.previewSessions as
			| { releaseCleanForPath?(path: string): void; relocatePath?(from: string, to: string): void }
			| undefined;
		const headers = this.features.directoryHeaderPreferences as
			| { relocate?(from: string, to: string): void }
			| undefined;
		const on = (id: string, run: (p: Paths) => void) => this.events.on<Paths>(id, run);
		on('core.file.saved', (p) => p.path && previews?.releaseCleanForPath?.(p.path));
		for (const id of ['core.file.renamed', 'core.directory.renamed'])
			on(id, (p) => p.oldPath && p.newPath && previews?.relocatePath?.(p.oldPath, p.newPath));
		on('core.directory.renamed', (p) => p.oldPath && p.newPath && headers?.relocate?.(p.oldPath, p.newPath));
		// Other programs' renames are followed from the first rows on; their code loads then. The
		// folders of files open in tabs are watched too, whether or not a pane shows them.
		void whenFirstRowsDrawn()
			.then(() => Promise.all([import('./outside-renames'), import('./open-file-folders.svelte')]))
			.then(([renames, folders]) => {
				folders.watchOpenFileFolders(() => this.center?.openFilePaths?.() ?? [], this.bridge);
				return renames.announceOutsideRenames((event, handler) => this.bridge.listen(event, handler), this.events);
			})
			.catch((err) => console.error('Renames by other programs will not be followed:', err));
	}

	#installColumnLayoutSync(): void {
		this.#columnSync?.unsubscribe();
		this.#columnSync = null;
		const sync = this.features.directoryColumnLayout as (CoreModule & { applyLiveSync?(p: unknown): void }) | undefined;
		if (!sync?.applyLiveSync) return;
		this.#columnSync = this.events.on('core.columns.layout.changed', (payload) => sync.applyLiveSync!(payload));
	}

	#emitSafely(id: string, payload: unknown): void {
		try {
			if (this.events.hasEvent(id)) this.events.emit(id, payload);
		} catch (err) {
			console.error(`Could not emit ${id}:`, err);
		}
	}
}

let instance: Core | null = null;

export function initializeCore(options?: CoreOptions): Core {
	if (!instance) {
		if (!options) throw new Error('Core needs its bridge on first initialisation');
		instance = new Core(options);
	}
	return instance;
}

export function getCore(): Core {
	if (!instance) throw new Error('Core was accessed before initialization');
	return instance;
}

/** The window's core object; any use before `initializeCore()` fails. */
export const core: Core = new Proxy({} as Core, {
	get(_target, key) {
		const target = getCore();
		const value = Reflect.get(target, key, target);
		return typeof value === 'function' ? value.bind(target) : value;
	}
});

/** Forgets the window's core object (tests only). */
export function resetCoreForTests(): void {
	instance = null;
}
