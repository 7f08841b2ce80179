// The center operations of the core object: tabs, groups, moves between dock and center,
// and the whole-center replacement that Layout switches use.
import {
	canPlaceInPosition,
	defaultLayoutPreferences,
	errorMessage,
	isTerminalModuleType,
	isWebBrowserModuleType,
	randomId,
	type DockPosition,
	type LayoutConfigReader,
	type LayoutEventBus,
	type ModuleInstance,
	type ModuleRegistryLike,
	type ModuleResources
} from '../deps';
import type { ModuleManager, SplitPlacement } from '../modules/module-manager.svelte';
import {
	findCenterTab,
	normalizeCenterLayoutSnapshot,
	type CenterBranchPath,
	type CenterSplitDirection
} from './center-layout.logic';
import { CenterLayoutManager, type CenterSnapshot } from './center-manager.svelte';
import { CenterTabRouter } from './center-router';
import type { PaneContext } from './pane-context.svelte';
import { TabContext, type CenterTabSnapshot, type TabEnvironment } from './tab-context.svelte';

export interface CenterReplacementHooks {
	beforeCommit?: () => Promise<void>;
	afterCommit?: () => Promise<void>;
	/** The shown tabs' folders are listed once this settles, so a folder opened first is listed first. */
	loadsAfter?: Promise<unknown>;
}

export interface CenterOperationsHost {
	registry: ModuleRegistryLike;
	modules: Pick<
		ModuleManager,
		'findModule' | 'extractModule' | 'adoptModule' | 'adoptModuleInNewGroup'
	>;
	events?: Pick<LayoutEventBus, 'requestLayoutSettled'>;
	config?: LayoutConfigReader;
	resources?: Partial<ModuleResources>;
	tabEnvironment?: TabEnvironment;
	/** The user's folders (`home` and others), once loaded. */
	systemPaths?: () => Record<string, string>;
	loadSystemPaths?: () => Promise<void>;
	/** False before the main window's start-up began and while it is torn down. */
	savesAllowed?: () => boolean;
	scheduleLayoutSave?: () => void;
	scheduleActiveIdentitySave?: () => void;
	requestFrame?: (step: () => void) => number;
	cancelFrame?: (handle: number) => void;
	log?: (message: string, err: unknown) => void;
}

/** Runs `load` over the items, at most `concurrency` at a time; failures do not stop the rest. */
export async function hydrateWithConcurrency<T>(
	items: readonly T[],
	load: (item: T) => Promise<void>,
	concurrency = 3
): Promise<unknown[]> {
	const failures: unknown[] = [];
	let next = 0;
	const workers = Math.max(1, Math.min(concurrency, items.length));
	await Promise.all(
		Array.from({ length: workers }, async () => {
			while (next < items.length) {
				const item = items[next++];
				try {
					await load(item);
				} catch (err) {
					failures.push(err);
				}
			}
		})
	);
	return failures;
}

export class CenterOperations {
	readonly center = new CenterLayoutManager();
	readonly centerTabs: CenterTabRouter;
	readonly #host: CenterOperationsHost;
	#suppressSaves = 0;
	readonly #pendingPresentation = new Map<string, number>();

	constructor(host: CenterOperationsHost) {
		this.#host = host;
		this.centerTabs = new CenterTabRouter(this.center, host.registry, {
			switchToTab: (id) => this.switchToTab(id),
			createModuleTab: (type, state, groupId) => this.createModuleTab(type, state, groupId),
			stateChanged: () => this.#scheduleSave()
		});
	}

	// Reads passed through from the manager

	get tabs() {
		return this.center.tabs;
	}

	get tabsArray(): TabContext[] {
		return this.center.tabsArray;
	}

	get activeTab(): TabContext | undefined {
		return this.center.activeTab;
	}

	get activePane(): PaneContext | undefined {
		return this.center.activeExplorerPane;
	}

	get activeExplorerPane(): PaneContext | undefined {
		return this.center.activeExplorerPane;
	}

	get inspectorExplorerPane(): PaneContext | undefined {
		return this.center.inspectorExplorerPane;
	}

	get isCommittingReplacement(): boolean {
		return this.#suppressSaves > 0;
	}

	#env(): TabEnvironment {
		const tabs = this.#host.tabEnvironment;
		// A pane's own changes (its view state, its sub-toolbar) save the Layout too.
		const pane = { scheduleLayoutSave: () => this.#scheduleSave(), ...tabs?.pane };
		return { registry: this.#host.registry, ...tabs, pane };
	}

	#savesOpen(): boolean {
		return this.#suppressSaves === 0 && (this.#host.savesAllowed?.() ?? true);
	}

	/** Saves the live center into the active Layout (suppressed while a replacement commits). */
	scheduleLayoutSave(): void {
		this.#scheduleSave();
	}

	#scheduleSave(): void {
		if (this.#savesOpen()) this.#host.scheduleLayoutSave?.();
	}

	#scheduleIdentitySave(): void {
		if (this.#savesOpen()) this.#host.scheduleActiveIdentitySave?.();
	}

	#settle(ids: string[]): void {
		this.#host.events?.requestLayoutSettled('center-structure', ids);
	}

	// Presented Explorer tabs keep their folders watched.

	#presentedExplorerIds(): Set<string> {
		return new Set(this.center.presentedExplorerTabs.map((t) => t.id));
	}

	#withPresentation<T>(change: () => T, before = this.#presentedExplorerIds()): T {
		const result = change();
		this.#applyPresentation(before);
		return result;
	}

	#applyPresentation(before: Set<string>): void {
		const after = this.#presentedExplorerIds();
		for (const id of before) {
			if (after.has(id)) continue;
			const handle = this.#pendingPresentation.get(id);
			if (handle !== undefined) {
				this.#host.cancelFrame?.(handle);
				this.#pendingPresentation.delete(id);
			}
			this.center.tabs.get(id)?.directoryHost.onTabDeactivated();
		}
		for (const id of after) {
			if (before.has(id) || this.#pendingPresentation.has(id)) continue;
			const run = () => {
				this.#pendingPresentation.delete(id);
				if (!this.#presentedExplorerIds().has(id)) return;
				const tab = this.center.tabs.get(id);
				if (!tab) return;
				tab.directoryHost.onTabActivated();
				void tab.ensureLoaded().catch((err) => this.#host.log?.('Could not load the tab folder', err));
			};
			const frame = this.#host.requestFrame ?? ((step: () => void) => (requestAnimationFrame(step) as number));
			this.#pendingPresentation.set(id, frame(run));
		}
	}

	// Tabs

	resolveNewTabStartPath(path?: string): string | undefined {
		if (path) return path;
		const config = this.#host.config ?? defaultLayoutPreferences;
		if (config.newTabBehavior() === 'duplicate') {
			const current = this.center.activeExplorerPane?.currentPath;
			if (current) return current;
		}
		const preferred = config.defaultNewTabDir().trim();
		if (preferred) return preferred;
		return this.#host.systemPaths?.().home || undefined;
	}

	createTab(path?: string, groupId?: string): TabContext {
		const start = this.resolveNewTabStartPath(path);
		const tab = new TabContext({ environment: this.#env() });
		tab.init();
		this.center.addTab(tab, { groupId, activate: false });
		this.#withPresentation(() => this.center.activateTab(tab.id));
		this.#scheduleSave();
		void (async () => {
			if (start) await tab.pane?.navigation.navigateTo(start);
			else {
				await this.#host.loadSystemPaths?.();
				await tab.pane?.navigation.initialize();
			}
			this.#scheduleSave();
		})().catch((err) => this.#host.log?.('Could not open the new tab folder', err));
		return tab;
	}

	createModuleTab(moduleType: string, state?: unknown, groupId?: string): TabContext {
		const tab = TabContext.createModuleTab(moduleType, state, this.#env());
		tab.init();
		this.center.addTab(tab, { groupId, activate: false });
		this.#withPresentation(() => this.center.activateTab(tab.id));
		this.#scheduleSave();
		return tab;
	}

	async #finalize(tab: TabContext): Promise<boolean> {
		const instance = tab.moduleInstance;
		if (!instance) return true;
		const provider = this.#host.registry.getModuleByType(instance.type);
		if (!provider?.finalizeCenterTab) return true;
		try {
			return await provider.finalizeCenterTab(instance);
		} catch (err) {
			this.#host.log?.(`Module finalizer failed for "${instance.type}"`, err);
			return false;
		}
	}

	async requestCloseTab(tabId: string): Promise<boolean> {
		const tab = this.center.tabs.get(tabId);
		if (!tab) return false;
		if (!tab.isFileExplorer && !(await this.#finalize(tab))) {
			this.switchToTab(tabId);
			return false;
		}
		await this.closeTab(tabId);
		return true;
	}

	async closeTab(tabId: string): Promise<void> {
		const tab = this.center.tabs.get(tabId);
		if (!tab) return;
		await this.#endResources(tab.moduleInstance);
		this.#withPresentation(() => this.center.removeTab(tabId));
		tab.destroy();
		this.#scheduleSave();
	}

	async #endResources(instance: ModuleInstance | undefined): Promise<void> {
		if (!instance) return;
		const resources = this.#host.resources;
		try {
			if (isTerminalModuleType(instance.type)) await resources?.destroyTerminalModuleInstance?.(instance.id);
			if (isWebBrowserModuleType(instance.type)) await resources?.destroyWebBrowserInstance?.(instance.id);
		} catch (err) {
			this.#host.log?.('Could not end the module resources', err);
		}
	}

	canPinTab(tabId: string): boolean {
		const tab = this.center.tabs.get(tabId);
		if (!tab) return false;
		if (tab.isFileExplorer) return true;
		return this.#host.registry.getModuleByType(tab.moduleInstance!.type)?.canReplaceCenterTab !== undefined;
	}

	pinTab(tabId: string): void {
		if (!this.canPinTab(tabId)) return;
		const tab = this.center.tabs.get(tabId)!;
		if (tab.pinned) return;
		tab.pinned = true;
		this.#scheduleSave();
	}

	unpinTab(tabId: string): void {
		const tab = this.center.tabs.get(tabId);
		if (!tab || !tab.pinned) return;
		tab.pinned = false;
		this.#scheduleSave();
	}

	togglePinTab(tabId: string): void {
		const tab = this.center.tabs.get(tabId);
		if (!tab || !this.canPinTab(tabId)) return;
		if (tab.pinned) this.unpinTab(tabId);
		else this.pinTab(tabId);
	}

	async returnToPinnedLocation(tabId: string): Promise<void> {
		const tab = this.center.tabs.get(tabId);
		if (!tab?.pinned || !tab.pinnedLocation || !tab.pane) return;
		await tab.pane.navigation.navigateTo(tab.pinnedLocation);
	}

	async duplicateTab(tabId: string): Promise<TabContext | undefined> {
		const source = this.center.tabs.get(tabId);
		if (!source) return undefined;
		if (!source.isFileExplorer && this.#host.registry.getModuleByType(source.moduleInstance!.type)?.allowMultiple !== true)
			return undefined;
		const snapshot = structuredClone(source.toCenterSnapshot()) as CenterTabSnapshot;
		snapshot.id = randomId();
		snapshot.pinned = false;
		if (snapshot.kind === 'explorer') {
			delete snapshot.pinnedLocation;
			snapshot.pane.id = randomId();
		} else {
			snapshot.module = { ...snapshot.module, id: randomId() };
		}
		const copy = await TabContext.fromCenterSnapshot(snapshot, true, this.#env());
		copy.init();
		const location = findCenterTab(this.center.root, tabId);
		if (!location) {
			copy.destroy();
			return undefined;
		}
		this.center.addTab(copy, { groupId: location.groupId, index: location.index + 1, activate: false });
		this.#withPresentation(() => this.center.activateTab(copy.id));
		this.#scheduleSave();
		return copy;
	}

	switchToTab(tabId: string): void {
		if (!this.center.tabs.has(tabId)) return;
		const changed = this.#withPresentation(() => this.center.activateTab(tabId));
		if (changed) this.#scheduleIdentitySave();
	}

	activateCenterGroup(groupId: string): void {
		const changed = this.#withPresentation(() => this.center.activateGroup(groupId));
		if (changed) this.#scheduleIdentitySave();
	}

	setCenterBranchRatio(path: CenterBranchPath, ratio: number): void {
		this.center.setBranchRatio(path, ratio);
		this.#scheduleSave();
	}

	moveTab(tabId: string, toIndex: number): void {
		this.center.reorderTab(tabId, toIndex);
		this.#scheduleSave();
	}

	moveCenterTab(tabId: string, groupId: string, index?: number): void {
		this.#withPresentation(() => this.center.moveTab(tabId, groupId, index));
		this.#scheduleSave();
	}

	commitCenterTabLiveReorder(): boolean {
		const origin = this.center.liveReorderOrigin;
		if (!origin) return false;
		const before = new Set<string>();
		for (const tabId of presentedIds(origin.root))
			if (this.center.tabs.get(tabId)?.isFileExplorer) before.add(tabId);
		this.#withPresentation(() => this.center.commitLiveReorder(), before);
		this.#scheduleSave();
		return true;
	}

	cancelCenterTabLiveReorder(): boolean {
		return this.center.cancelLiveReorder();
	}

	moveCenterTabToNewGroup(tabId: string, targetGroupId: string, direction: CenterSplitDirection): string | undefined {
		const id = this.#withPresentation(() => this.center.moveTabToNewGroup(tabId, targetGroupId, direction));
		if (id === undefined) return undefined;
		this.#scheduleSave();
		this.#settle([id]);
		return id;
	}

	closeEmptyCenterGroup(groupId: string): boolean {
		const closed = this.center.closeEmptyGroup(groupId);
		if (closed) {
			this.#scheduleSave();
			this.#settle([groupId]);
		}
		return closed;
	}

	// Modules between dock and center

	#mayEnterCenter(instanceId: string) {
		const found = this.#host.modules.findModule(instanceId);
		if (!found || !canPlaceInPosition(this.#host.registry, found.instance.type, 'center')) return undefined;
		return found;
	}

	movePanelModuleToCenter(instanceId: string, groupId: string, index?: number): TabContext | undefined {
		if (!this.#mayEnterCenter(instanceId)) return undefined;
		const extracted = this.#host.modules.extractModule(instanceId)!;
		const tab = TabContext.createFromModuleInstance(extracted.instance, this.#env());
		try {
			tab.init();
			this.#withPresentation(() => this.center.addTab(tab, { groupId, index }));
		} catch (err) {
			tab.destroy();
			this.#host.modules.adoptModule(extracted.instance, extracted.position, {
				groupId: extracted.groupId,
				index: extracted.index
			});
			throw err;
		}
		this.#scheduleSave();
		this.#settle([groupId]);
		return tab;
	}

	movePanelModuleToNewCenterGroup(
		instanceId: string,
		targetGroupId: string,
		direction: CenterSplitDirection
	): TabContext | undefined {
		if (!this.#mayEnterCenter(instanceId)) return undefined;
		if (!this.center.canSplitGroup(targetGroupId, direction)) return undefined;
		const newGroupId = randomId();
		this.center.splitGroup(targetGroupId, newGroupId, direction);
		this.#settle([targetGroupId, newGroupId]);
		return this.movePanelModuleToCenter(instanceId, newGroupId);
	}

	#leaveCenterForDock(tabId: string, position: DockPosition, adopt: (instance: ModuleInstance) => boolean): boolean {
		const tab = this.center.tabs.get(tabId);
		const instance = tab?.moduleInstance;
		if (!tab || !instance) return false;
		if (!canPlaceInPosition(this.#host.registry, instance.type, position)) return false;
		const plain = structuredClone($state.snapshot(instance)) as ModuleInstance;
		if (!adopt(plain)) return false;
		this.#withPresentation(() => this.center.removeTab(tabId));
		tab.destroy();
		this.#scheduleSave();
		return true;
	}

	moveCenterModuleToPanel(tabId: string, position: DockPosition, groupId?: string, index?: number): boolean {
		return this.#leaveCenterForDock(tabId, position, (instance) =>
			this.#host.modules.adoptModule(instance, position, { groupId, index })
		);
	}

	moveCenterModuleToNewPanelGroup(
		tabId: string,
		position: DockPosition,
		targetGroupId: string,
		placement: SplitPlacement
	): boolean {
		return this.#leaveCenterForDock(tabId, position, (instance) =>
			this.#host.modules.adoptModuleInNewGroup(instance, position, targetGroupId, placement)
		);
	}

	// Whole-center replacement

	async #restoreTabs(snapshot: CenterSnapshot): Promise<TabContext[]> {
		const restored: TabContext[] = [];
		try {
			for (const tabSnapshot of snapshot.tabs)
				restored.push(await TabContext.fromCenterSnapshot(tabSnapshot, false, this.#env()));
		} catch (err) {
			for (const tab of restored) tab.destroy();
			throw err;
		}
		return restored;
	}

	/** False when a tab keeps what it could not save; the first such tab is shown, as a refused close shows it. */
	async #finalizeForReplacement(): Promise<boolean> {
		const tabs = this.center.tabsArray.filter((t) => !t.isFileExplorer);
		const answers = await Promise.all(tabs.map((t) => this.#finalize(t)));
		const refused = tabs.find((_, i) => !answers[i]);
		if (refused && this.center.tabs.has(refused.id)) this.switchToTab(refused.id);
		return !refused;
	}

	/** Replaces the whole center with a snapshot; false when it was refused or could not be prepared. */
	async replaceCenterTree(snapshot: CenterSnapshot, hooks: CenterReplacementHooks = {}): Promise<boolean> {
		const log = this.#host.log ?? ((message: string, err: unknown) => console.error(message, errorMessage(err)));
		let restored: TabContext[] = [];
		let replacement: CenterSnapshot;
		try {
			const normalized = normalizeCenterLayoutSnapshot(snapshot);
			restored = await this.#restoreTabs(normalized);
			for (const tab of restored)
				if (tab.moduleInstance && this.#host.modules.findModule(tab.moduleInstance.id))
					throw new Error('Layout center module identity is already panel-hosted');
			const staged = new CenterLayoutManager();
			staged.restore(normalized, restored);
			for (const tab of restored) tab.init();
			replacement = staged.toSnapshot();
		} catch (err) {
			log('Could not prepare Layout center replacement', err);
			for (const tab of restored) tab.destroy();
			return false;
		}
		const destroyRestored = () => {
			for (const tab of restored) tab.destroy();
		};

		if (!(await this.#finalizeForReplacement())) {
			destroyRestored();
			return false;
		}

		try {
			await hooks.beforeCommit?.();
		} catch (err) {
			destroyRestored();
			throw err;
		}

		this.#suppressSaves++;
		const previousSnapshot = this.center.toSnapshot();
		const previousTabs = this.center.tabsArray;
		try {
			try {
				this.center.restore(replacement, restored);
			} catch (err) {
				this.center.restore(previousSnapshot, previousTabs);
				throw err;
			}
		} catch (err) {
			log('Could not commit Layout center replacement', err);
			destroyRestored();
			this.#suppressSaves--;
			return false;
		}

		try {
			await hooks.afterCommit?.();
		} catch (err) {
			this.center.restore(previousSnapshot, previousTabs);
			destroyRestored();
			this.#suppressSaves--;
			throw err;
		}
		this.#suppressSaves--;

		const kept = new Set(restored.map((t) => t.moduleInstance?.id).filter((id): id is string => !!id));
		for (const tab of previousTabs) {
			const instance = tab.moduleInstance;
			if (instance && !kept.has(instance.id)) await this.#endResources(instance);
			tab.destroy();
		}
		for (const [id, handle] of this.#pendingPresentation) {
			this.#host.cancelFrame?.(handle);
			this.#pendingPresentation.delete(id);
		}

		const presented = this.center.presentedExplorerTabs;
		for (const tab of this.center.tabsArray) {
			if (!tab.isFileExplorer) continue;
			if (presented.includes(tab)) tab.directoryHost.onTabActivated();
			else tab.directoryHost.onTabDeactivated();
		}
		const hydrate = (tabs: TabContext[]) => void hydrateWithConcurrency(tabs, (tab) => tab.ensureLoaded(), 3);
		if (hooks.loadsAfter) {
			// The tabs shown by then; one left meanwhile loads when it is shown again.
			const shownLater = () => hydrate(this.center.presentedExplorerTabs.filter((tab) => restored.includes(tab)));
			void hooks.loadsAfter.then(shownLater, shownLater);
		} else hydrate(presented);
		this.#settle([]);
		return true;
	}

	/** A clean center for a new or recovered Layout: one Explorer tab in the start folder. */
	async createDefaultCenter(): Promise<CenterSnapshot> {
		const config = this.#host.config ?? defaultLayoutPreferences;
		if (!config.defaultNewTabDir().trim() && !this.#host.systemPaths?.().home) await this.#host.loadSystemPaths?.();
		const start = resolveNewLayoutStartPath(config.defaultNewTabDir(), this.#host.systemPaths?.().home);
		return createDefaultCenterSnapshot(start, config);
	}
}

function presentedIds(root: CenterSnapshot['root']): string[] {
	if (root.kind === 'group') return root.activeTabId === undefined ? [] : [root.activeTabId];
	return [...presentedIds(root.first), ...presentedIds(root.second)];
}

export function resolveNewLayoutStartPath(defaultFolder: string | undefined, home: string | undefined): string {
	return defaultFolder?.trim() || home?.trim() || '/';
}

export function createDefaultCenterSnapshot(start: string, config: LayoutConfigReader = defaultLayoutPreferences): CenterSnapshot {
	const groupId = randomId();
	const tabId = randomId();
	const defaults = config.defaultFolderViewState();
	return {
		version: 1,
		root: { kind: 'group', id: groupId, tabIds: [tabId], activeTabId: tabId },
		activeGroupId: groupId,
		tabs: [
			{
				kind: 'explorer',
				id: tabId,
				pinned: false,
				pane: {
					id: randomId(),
					path: start,
					historyStack: [start],
					historyIndex: 0,
					viewMode: defaults.viewMode,
					sortMode: config.sortMode(),
					sortOrder: config.sortOrder(),
					sortCriteria: structuredClone(defaults.sortCriteria),
					filterGroup: structuredClone(defaults.filterGroup),
					selectedPaths: [],
					groupBy: defaults.groupBy,
					groupDirection: defaults.groupDirection,
					collapsedGroups: [...defaults.collapsedGroups],
					filterScope: defaults.filterScope,
					showFiles: defaults.showFiles,
					activeSavedViewsByScope: {}
				}
			}
		]
	};
}
