// The dock manager: which module instances sit in which group of which dock, saved as one
// global document on every change.
import {
	canPlaceInPosition,
	errorMessage,
	isTerminalModuleType,
	isWebBrowserModuleType,
	randomHex8,
	sameModuleType,
	shortModuleType,
	type DockPosition,
	type Invoke,
	type LayoutEventBus,
	type ModuleInstance,
	type ModuleRegistryLike,
	type ModuleResources
} from '../deps';
import {
	DOCK_POSITIONS,
	LAYOUT_VERSION,
	defaultLayoutConfig,
	migratePanelLayoutSnapshot,
	type LayoutConfig,
	type LayoutSnapshot,
	type ModuleGroup,
	type PanelConfig
} from './dock-arrangement';

export interface ModuleManagerHost {
	invoke: Invoke;
	registry: ModuleRegistryLike;
	events?: Pick<LayoutEventBus, 'requestLayoutSettled'>;
	resources?: Partial<ModuleResources>;
	/** Resolves once preferences and the session store are loaded. */
	storageReady?: () => Promise<void>;
	/** Where hidden-page flushes are installed; absent in tests. */
	document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
	log?: (message: string, err: unknown) => void;
}

export interface ModuleLocation {
	instance: ModuleInstance;
	position: DockPosition;
	groupId: string;
	index: number;
}

export type SplitPlacement = 'before' | 'after';

const newGroupId = () => `group-${randomHex8()}`;

export class ModuleManager {
	layout = $state<LayoutConfig>(defaultLayoutConfig());
	moduleStates = $state<Record<string, unknown>>({});
	focusRequest = $state<{ id: string; at: number } | null>(null);
	isLoaded = $state(false);
	readonly #host: ModuleManagerHost;
	#load: Promise<void> | null = null;
	#saveChain: Promise<void> = Promise.resolve();
	#offPageHide: (() => void) | null = null;

	constructor(host: ModuleManagerHost) {
		this.#host = host;
	}

	/** `read`: the stored arrangement already read at start-up, used in place of asking again. */
	init(read?: { arrangement: string | null }): void {
		if (this.#load) return;
		this.#installPageHideFlush();
		this.#load = this.#loadArrangement(read);
	}

	ready(): Promise<void> {
		this.init();
		return this.#load!;
	}

	reload(): Promise<void> {
		this.#load = this.#loadArrangement();
		return this.#load;
	}

	destroy(): void {
		this.#offPageHide?.();
		this.#offPageHide = null;
	}

	flush(): Promise<void> {
		return this.#saveChain;
	}

	#installPageHideFlush(): void {
		const doc = this.#host.document;
		if (!doc) return;
		const onHide = () => void this.flush();
		const onVisibility = () => {
			if (doc.visibilityState === 'hidden') void this.flush();
		};
		doc.addEventListener('pagehide', onHide);
		doc.addEventListener('visibilitychange', onVisibility);
		this.#offPageHide = () => {
			doc.removeEventListener('pagehide', onHide);
			doc.removeEventListener('visibilitychange', onVisibility);
		};
	}

	async #loadArrangement(read?: { arrangement: string | null }): Promise<void> {
		await this.#host.storageReady?.();
		const text = read ? read.arrangement : await this.#host.invoke<string | null>('get_dock_arrangement_cmd');
		if (text === null || text === undefined) {
			this.isLoaded = true;
			return;
		}
		const parsed: unknown = JSON.parse(text);
		const storedVersion = (parsed as { version?: unknown } | null)?.version;
		this.fromSnapshot(parsed);
		this.isLoaded = true;
		if (storedVersion !== LAYOUT_VERSION) this.#save();
	}

	// Reads

	getPanel(position: DockPosition): PanelConfig {
		return this.layout.panels[position];
	}

	get leftPanel(): PanelConfig {
		return this.layout.panels.left;
	}

	get rightPanel(): PanelConfig {
		return this.layout.panels.right;
	}

	get bottomPanel(): PanelConfig {
		return this.layout.panels.bottom;
	}

	clearFocusRequest(id: string): void {
		if (this.focusRequest?.id === id) this.focusRequest = null;
	}

	findModule(id: string): ModuleLocation | undefined {
		for (const position of DOCK_POSITIONS)
			for (const group of this.layout.panels[position].groups) {
				const index = group.modules.findIndex((m) => m.id === id);
				if (index >= 0) return { instance: group.modules[index], position, groupId: group.id, index };
			}
		return undefined;
	}

	findModulesByType(type: string): ModuleLocation[] {
		const out: ModuleLocation[] = [];
		for (const position of DOCK_POSITIONS)
			for (const group of this.layout.panels[position].groups)
				group.modules.forEach((instance, index) => {
					if (sameModuleType(instance.type, type)) out.push({ instance, position, groupId: group.id, index });
				});
		return out;
	}

	getModuleState(id: string): unknown {
		return this.moduleStates[id];
	}

	setModuleState(id: string, state: unknown): void {
		this.moduleStates = { ...this.moduleStates, [id]: state };
		this.#save();
	}

	// Documents

	toSnapshot(): LayoutSnapshot {
		return {
			version: LAYOUT_VERSION,
			config: JSON.parse(JSON.stringify(this.layout)),
			moduleStates: JSON.parse(JSON.stringify(this.moduleStates ?? {}))
		};
	}

	fromSnapshot(document: unknown): void {
		const migrated = migratePanelLayoutSnapshot(document);
		const panels = migrated.config?.panels as Partial<Record<DockPosition, PanelConfig>> | undefined;
		if (!panels || !panels.left || !panels.right || !panels.bottom)
			throw new Error('Invalid current panel layout snapshot');
		this.layout = { panels: { left: panels.left, right: panels.right, bottom: panels.bottom } };
		this.moduleStates = { ...(migrated.moduleStates ?? {}) };
	}

	migratePanelLayoutSnapshot(document: unknown): LayoutSnapshot {
		return migratePanelLayoutSnapshot(document);
	}

	#save(): void {
		if (!this.isLoaded) return;
		const snapshotJson = JSON.stringify(this.toSnapshot());
		this.#saveChain = this.#saveChain
			.catch(() => undefined)
			.then(() => this.#host.invoke<void>('set_dock_arrangement_cmd', { snapshotJson }))
			.catch((err) => this.#host.log?.('Could not save the dock arrangement', err));
	}

	/** Applies a change to a copy of the arrangement and swaps it in whole. */
	#change(mutate: (config: LayoutConfig) => boolean | void): boolean {
		const next = JSON.parse(JSON.stringify(this.layout)) as LayoutConfig;
		if (mutate(next) === false) return false;
		this.layout = next;
		this.#save();
		return true;
	}

	#settle(reason: 'panel-structure' | 'panel-resize', ids: string[]): void {
		this.#host.events?.requestLayoutSettled(reason, ids);
	}

	// Instances

	addModule(
		position: DockPosition,
		type: string,
		options: { groupId?: string; index?: number; title?: string; state?: unknown } = {}
	): ModuleInstance {
		const instance: ModuleInstance = { id: `${type}-${crypto.randomUUID().slice(0, 8)}`, type };
		if (options.title !== undefined) instance.title = options.title;
		if (options.state !== undefined) instance.state = options.state;
		this.#change((config) => {
			const panel = config.panels[position];
			let group = options.groupId ? panel.groups.find((g) => g.id === options.groupId) : panel.groups[0];
			if (!group) {
				group = { id: newGroupId(), modules: [] };
				panel.groups.push(group);
			}
			const index = clampIndex(options.index, group.modules.length);
			group.modules.splice(index, 0, instance);
			group.activeModuleId = instance.id;
			panel.collapsed = false;
		});
		return instance;
	}

	extractModule(id: string): ModuleLocation | undefined {
		const found = this.findModule(id);
		if (!found) return undefined;
		const instance = JSON.parse(JSON.stringify(found.instance)) as ModuleInstance;
		this.#change((config) => detach(config.panels[found.position], found.groupId, found.index));
		return { ...found, instance };
	}

	adoptModule(
		instance: ModuleInstance,
		position: DockPosition,
		options: { groupId?: string; index?: number } = {}
	): boolean {
		if (this.findModule(instance.id)) return false;
		if (!canPlaceInPosition(this.#host.registry, instance.type, position)) return false;
		return this.#change((config) => {
			const panel = config.panels[position];
			let group = options.groupId ? panel.groups.find((g) => g.id === options.groupId) : panel.groups[0];
			if (!group) {
				group = { id: options.groupId ?? newGroupId(), modules: [] };
				panel.groups.push(group);
			}
			group.modules.splice(clampIndex(options.index, group.modules.length), 0, structuredClone(instance));
			group.activeModuleId = instance.id;
			panel.collapsed = false;
		});
	}

	async removeModule(id: string): Promise<void> {
		const found = this.extractModule(id);
		if (!found) return;
		if (id in this.moduleStates) {
			const { [id]: _, ...rest } = this.moduleStates;
			this.moduleStates = rest;
			this.#save();
		}
		const resources = this.#host.resources;
		if (isTerminalModuleType(found.instance.type)) await resources?.destroyTerminalModuleInstance?.(id);
		if (isWebBrowserModuleType(found.instance.type)) await resources?.destroyWebBrowserInstance?.(id);
	}

	async requestRemoveModule(id: string): Promise<boolean> {
		const found = this.findModule(id);
		if (!found) return false;
		const provider = this.#host.registry.getModuleByType(found.instance.type);
		if (provider?.finalizeCenterTab) {
			let accepted = false;
			try {
				accepted = await provider.finalizeCenterTab(found.instance);
			} catch (err) {
				this.#host.log?.(`Module finalizer failed for "${found.instance.type}"`, err);
			}
			if (!accepted) return false;
		}
		await this.removeModule(id);
		return true;
	}

	moveModule(id: string, position: DockPosition, groupId?: string, index?: number): boolean {
		const found = this.findModule(id);
		if (!found || !canPlaceInPosition(this.#host.registry, found.instance.type, position)) return false;
		const extracted = this.extractModule(id)!;
		if (this.adoptModule(extracted.instance, position, { groupId, index })) return true;
		this.adoptModule(extracted.instance, extracted.position, { groupId: extracted.groupId, index: extracted.index });
		return false;
	}

	adoptModuleInNewGroup(
		instance: ModuleInstance,
		position: DockPosition,
		targetGroupId: string,
		placement: SplitPlacement
	): boolean {
		if (this.findModule(instance.id)) return false;
		if (!canPlaceInPosition(this.#host.registry, instance.type, position)) return false;
		const target = this.layout.panels[position].groups.find((g) => g.id === targetGroupId);
		if (!target || target.collapsed || target.modules.length === 0) return false;
		const added = this.#change((config) => {
			const panel = config.panels[position];
			const at = panel.groups.findIndex((g) => g.id === targetGroupId);
			const group = panel.groups[at];
			const half = (group.size ?? 1) / 2;
			group.size = half;
			const fresh: ModuleGroup = {
				id: newGroupId(),
				modules: [structuredClone(instance)],
				activeModuleId: instance.id,
				size: half
			};
			panel.groups.splice(placement === 'before' ? at : at + 1, 0, fresh);
			panel.arrangement = position === 'bottom' ? 'split-h' : 'split-v';
			panel.collapsed = false;
		});
		if (added) this.#settle('panel-structure', [position]);
		return added;
	}

	moveModuleToNewGroup(id: string, position: DockPosition, targetGroupId: string, placement: SplitPlacement): boolean {
		const found = this.findModule(id);
		if (!found) return false;
		const target = this.layout.panels[position].groups.find((g) => g.id === targetGroupId);
		if (!target || target.collapsed || target.modules.length === 0) return false;
		if (target.modules.length === 1 && target.modules[0].id === id) return false;
		const extracted = this.extractModule(id)!;
		if (this.adoptModuleInNewGroup(extracted.instance, position, targetGroupId, placement)) return true;
		this.adoptModule(extracted.instance, extracted.position, { groupId: extracted.groupId, index: extracted.index });
		return false;
	}

	updateModuleState(id: string, state: unknown): void {
		const found = this.findModule(id);
		if (!found) return;
		this.#change((config) => {
			const group = config.panels[found.position].groups.find((g) => g.id === found.groupId)!;
			const current = group.modules[found.index];
			const next: ModuleInstance = { ...current };
			if (state === undefined) delete next.state;
			else next.state = structuredClone(state);
			group.modules[found.index] = next;
		});
	}

	revealModule(
		type: string,
		options: { position?: DockPosition; createIfMissing?: boolean; focus?: boolean; state?: unknown } = {}
	): ModuleInstance | undefined {
		const matches = this.findModulesByType(type);
		const found = matches.find((m) => m.position === options.position) ?? matches[0];
		const focus = (id: string) => {
			if (options.focus !== false) this.focusRequest = { id, at: Date.now() };
		};
		if (found) {
			this.#change((config) => {
				const panel = config.panels[found.position];
				panel.collapsed = false;
				panel.groups.find((g) => g.id === found.groupId)!.activeModuleId = found.instance.id;
			});
			focus(found.instance.id);
			return this.findModule(found.instance.id)?.instance;
		}
		const provider = this.#host.registry.getModuleByType(type);
		if (options.createIfMissing === false || !provider) return undefined;
		const allowed = (provider.allowedPositions ?? []).filter((p): p is DockPosition => p !== 'center');
		const docks = allowed.length > 0 || (provider.allowedPositions ?? []).length > 0 ? allowed : [...DOCK_POSITIONS];
		const position =
			options.position ??
			(provider.defaultPosition && provider.defaultPosition !== 'center'
				? provider.defaultPosition
				: (DOCK_POSITIONS.find((p) => docks.includes(p)) ?? 'left'));
		const instance = this.addModule(position, shortModuleType(type), { state: options.state });
		focus(instance.id);
		return instance;
	}

	setActiveModule(position: DockPosition, id: string, groupId?: string): void {
		const panel = this.layout.panels[position];
		const group = groupId ? panel.groups.find((g) => g.id === groupId) : panel.groups.find((g) => g.modules.some((m) => m.id === id));
		if (!group || !group.modules.some((m) => m.id === id) || group.activeModuleId === id) return;
		this.#change((config) => {
			config.panels[position].groups.find((g) => g.id === group.id)!.activeModuleId = id;
		});
	}

	// Docks and groups

	togglePanel(position: DockPosition): void {
		this.setPanelCollapsed(position, !this.layout.panels[position].collapsed);
	}

	setPanelCollapsed(position: DockPosition, collapsed: boolean): void {
		if (this.layout.panels[position].collapsed === collapsed) return;
		this.#change((config) => {
			config.panels[position].collapsed = collapsed;
		});
		this.#settle('panel-structure', [position]);
	}

	toggleMaximize(position: DockPosition = 'bottom'): void {
		this.#change((config) => {
			config.panels[position].maximized = !config.panels[position].maximized;
		});
		this.#settle('panel-structure', [position]);
	}

	setPanelSize(position: DockPosition, size: number): void {
		this.#change((config) => {
			config.panels[position].size = size;
		});
		this.#settle('panel-resize', [position]);
	}

	setGroupSize(position: DockPosition, groupId: string, size: number): void {
		this.#change((config) => {
			const group = config.panels[position].groups.find((g) => g.id === groupId);
			if (!group) return false;
			group.size = size;
		});
		this.#settle('panel-resize', [position, groupId]);
	}

	toggleGroupCollapsed(position: DockPosition, groupId: string): void {
		const group = this.layout.panels[position].groups.find((g) => g.id === groupId);
		if (group) this.setGroupCollapsed(position, groupId, !group.collapsed);
	}

	setGroupCollapsed(position: DockPosition, groupId: string, collapsed: boolean): void {
		const group = this.layout.panels[position].groups.find((g) => g.id === groupId);
		if (!group || (group.collapsed ?? false) === collapsed) return;
		this.#change((config) => {
			config.panels[position].groups.find((g) => g.id === groupId)!.collapsed = collapsed;
		});
		this.#settle('panel-structure', [position, groupId]);
	}

	/** Logs instead of throwing: the dock keeps working when a save or a hook fails. */
	logError(message: string, err: unknown): void {
		if (this.#host.log) this.#host.log(message, err);
		else console.error(message, errorMessage(err));
	}
}

function clampIndex(index: number | undefined, length: number): number {
	if (index === undefined || !Number.isFinite(index)) return length;
	return Math.max(0, Math.min(length, Math.trunc(index)));
}

function detach(panel: PanelConfig, groupId: string, index: number): void {
	const at = panel.groups.findIndex((g) => g.id === groupId);
	const group = panel.groups[at];
	const [removed] = group.modules.splice(index, 1);
	if (group.activeModuleId === removed.id) {
		const next = group.modules[index] ?? group.modules[group.modules.length - 1];
		if (next) group.activeModuleId = next.id;
		else delete group.activeModuleId;
	}
	if (group.modules.length === 0 && panel.groups.length > 1) panel.groups.splice(at, 1);
	if (panel.groups.length === 1) panel.arrangement = 'tabs';
}
