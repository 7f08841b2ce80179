// One center tab: an Explorer pane or a module instance, its pin and its directory host.
import { normalizeForCompare } from 'brenmoor-ui';
import {
	isHelpModuleType,
	isPageTabModuleType,
	randomId,
	type ModuleInstance,
	type ModuleRegistryLike
} from '../deps';
import { PaneContext, type PaneEnvironment, type PaneSnapshot } from './pane-context.svelte';

export interface ExplorerTabSnapshot {
	kind: 'explorer';
	id: string;
	pinned: boolean;
	pinnedLocation?: string;
	pane: PaneSnapshot;
}

export interface ModuleTabSnapshot {
	kind: 'module';
	id: string;
	pinned: boolean;
	module: ModuleInstance;
}

export type CenterTabSnapshot = ExplorerTabSnapshot | ModuleTabSnapshot;

/** The process-wide directory runtime, as far as tabs use it. */
export interface DirectoryRuntimeLike {
	setTabWatchActive(tabId: string, active: boolean): void;
	catchUpTab(tabId: string): Promise<void> | void;
	destroyTab(tabId: string): void;
	ensureWatch(path: string, tabId: string): void;
	loadForPane?(pane: PaneContext, path: string, tabId: string, force?: boolean, skipWorkspace?: boolean): Promise<void>;
}

export interface TabEnvironment {
	registry?: ModuleRegistryLike;
	directoryRuntime?: DirectoryRuntimeLike;
	pane?: PaneEnvironment;
	/** Brings a stored Help state up to date. */
	normalizeHelpState?(state: unknown): unknown;
}

const PAGE_TAB_LEGACY_FIELDS = ['metadataSectionCollapsed', 'pagePropertiesCollapsed'];

export function stripPageTabLegacyState(state: unknown): unknown {
	if (typeof state !== 'object' || state === null || Array.isArray(state)) return state;
	const copy: Record<string, unknown> = { ...(state as Record<string, unknown>) };
	for (const key of PAGE_TAB_LEGACY_FIELDS) delete copy[key];
	return copy;
}

/** Ties a tab's panes to the directory runtime, with the tab as the consumer. */
export class TabDirectoryHost {
	readonly #tabId: string;
	readonly #runtime: DirectoryRuntimeLike | undefined;
	active = false;

	constructor(tabId: string, runtime?: DirectoryRuntimeLike) {
		this.#tabId = tabId;
		this.#runtime = runtime;
	}

	async loadForPane(pane: PaneContext, path: string, force = false, skipWorkspace = false): Promise<void> {
		await this.#runtime?.loadForPane?.(pane, path, this.#tabId, force, skipWorkspace);
	}

	onTabDeactivated(): void {
		this.active = false;
		this.#runtime?.setTabWatchActive(this.#tabId, false);
	}

	onTabActivated(): void {
		this.active = true;
		this.#runtime?.setTabWatchActive(this.#tabId, true);
		void Promise.resolve(this.#runtime?.catchUpTab(this.#tabId)).catch(() => undefined);
	}

	ensureWatch(path: string): void {
		if (this.active) this.#runtime?.ensureWatch(path, this.#tabId);
	}

	destroy(): void {
		this.#runtime?.destroyTab(this.#tabId);
	}
}

export class TabContext {
	readonly id: string;
	readonly createdAt = Date.now();
	readonly directoryHost: TabDirectoryHost;
	readonly environment: TabEnvironment;
	pane = $state<PaneContext | undefined>(undefined);
	moduleInstance = $state<ModuleInstance | undefined>(undefined);
	#pinned = $state(false);
	pinnedLocation = $state<string | undefined>(undefined);

	constructor(
		options: { id?: string; moduleInstance?: ModuleInstance; pane?: PaneContext; environment?: TabEnvironment } = {}
	) {
		this.id = options.id ?? randomId();
		this.environment = options.environment ?? {};
		this.directoryHost = new TabDirectoryHost(this.id, this.environment.directoryRuntime);
		if (options.moduleInstance) this.moduleInstance = options.moduleInstance;
		else this.attachPane(options.pane ?? new PaneContext(undefined, { environment: this.#paneEnvironment() }));
	}

	static createModuleTab(type: string, state: unknown, environment?: TabEnvironment): TabContext {
		const instance: ModuleInstance = { id: randomId(), type };
		if (state !== undefined) instance.state = state;
		return new TabContext({ moduleInstance: instance, environment });
	}

	static createFromModuleInstance(instance: ModuleInstance, environment?: TabEnvironment): TabContext {
		return new TabContext({ moduleInstance: instance, environment });
	}

	get isFileExplorer(): boolean {
		return this.moduleInstance === undefined;
	}

	#paneEnvironment(): PaneEnvironment {
		const base = this.environment.pane ?? {};
		return {
			...base,
			loadDirectory: async (pane, path) => {
				await base.loadDirectory?.(pane, path);
				await this.directoryHost.loadForPane(pane, path);
			}
		};
	}

	attachPane(pane: PaneContext): void {
		this.pane = pane;
		pane.attachTab(this);
	}

	updateModuleState(state: unknown): void {
		const current = this.moduleInstance;
		if (!current) return;
		const next: ModuleInstance = { id: current.id, type: current.type };
		if (current.title !== undefined) next.title = current.title;
		if (state !== undefined) next.state = state;
		this.moduleInstance = next;
	}

	get displayName(): string {
		const instance = this.moduleInstance;
		if (instance) {
			const provider = this.environment.registry?.getModuleByType(instance.type);
			return provider?.getTabTitle?.(instance.state) || provider?.name || instance.type;
		}
		return this.pane?.currentPath ? this.pane.displayName : 'New Tab';
	}

	get pinned(): boolean {
		return this.#pinned;
	}

	set pinned(value: boolean) {
		if (value === this.#pinned) return;
		this.#pinned = value;
		this.pinnedLocation = value && this.isFileExplorer ? this.pane?.currentPath || undefined : undefined;
	}

	get isAwayFromPinnedLocation(): boolean {
		const current = this.pane?.currentPath;
		if (!this.#pinned || !this.pinnedLocation || !current) return false;
		return normalizeForCompare(current) !== normalizeForCompare(this.pinnedLocation);
	}

	init(): void {
		if (this.pane) {
			this.pane.attachTab(this);
			this.pane.init();
		}
	}

	destroy(): void {
		this.pane?.destroy();
		this.directoryHost.destroy();
	}

	async ensureLoaded(): Promise<void> {
		await this.pane?.ensureRestoredDirectoryLoaded();
	}

	toCenterSnapshot(): CenterTabSnapshot {
		if (this.isFileExplorer) {
			const snapshot: ExplorerTabSnapshot = {
				kind: 'explorer',
				id: this.id,
				pinned: this.#pinned,
				pane: this.pane!.toSnapshot()
			};
			if (this.pinnedLocation) snapshot.pinnedLocation = this.pinnedLocation;
			return snapshot;
		}
		const instance = this.moduleInstance;
		if (!instance) throw new Error(`Module tab ${this.id} has no module instance`);
		const module: ModuleInstance = structuredClone($state.snapshot(instance)) as ModuleInstance;
		if (isPageTabModuleType(module.type) && module.state !== undefined)
			module.state = stripPageTabLegacyState(module.state);
		return { kind: 'module', id: this.id, pinned: this.#pinned, module };
	}

	static async fromCenterSnapshot(
		snapshot: CenterTabSnapshot,
		loadPane = true,
		environment: TabEnvironment = {}
	): Promise<TabContext> {
		if (snapshot.kind === 'module') {
			if (!snapshot.module || typeof snapshot.module !== 'object')
				throw new Error(`Module tab ${snapshot.id} has no module instance`);
			const module: ModuleInstance = structuredClone(snapshot.module);
			if (module.state !== undefined) {
				if (isHelpModuleType(module.type) && environment.normalizeHelpState)
					module.state = environment.normalizeHelpState(module.state);
				else if (isPageTabModuleType(module.type)) module.state = stripPageTabLegacyState(module.state);
			}
			const tab = new TabContext({ id: snapshot.id, moduleInstance: module, environment });
			tab.#pinned = snapshot.pinned === true;
			return tab;
		}
		const tab = new TabContext({
			id: snapshot.id,
			environment,
			pane: new PaneContext(undefined, {})
		});
		const pane = await PaneContext.fromSnapshot(snapshot.pane ?? { id: randomId() }, loadPane, {
			environment: tab.#paneEnvironment()
		});
		tab.attachPane(pane);
		tab.#pinned = snapshot.pinned === true;
		if (tab.#pinned) {
			tab.pinnedLocation =
				typeof snapshot.pinnedLocation === 'string' && snapshot.pinnedLocation !== ''
					? snapshot.pinnedLocation
					: pane.currentPath || undefined;
		}
		return tab;
	}
}
