// The window's publish-and-subscribe bus for completed changes.
import { countPerf } from './debug/perf';

export const EVENT_ID_PATTERN = /^[a-z][a-z0-9-]*(?:\.[a-z][a-z0-9-]*)+$/;
const DEFAULT_API_VERSION = '1.0.0';
const RESIZE_DEBOUNCE_MS = 120;

export type LayoutSettledReason =
	| 'center-divider'
	| 'center-structure'
	| 'panel-resize'
	| 'panel-structure'
	| 'panel-transition'
	| 'window-resize'
	| 'window-restore';

/** The payload of "core.layout.settled": why the shell's geometry changed, what it touched, and when (the page's monotonic clock, ms). */
export interface LayoutSettledPayload {
	reasons: LayoutSettledReason[];
	affectedIds: string[];
	timestamp: number;
}

/** The payload of "core.columns.layout.changed": a details column layout a pane adopted for a folder. */
export interface ColumnLayoutChangedPayload {
	browsedPath: string;
	savedViewsCount: number;
	activeSavedViewId: string | null;
	columnConfig: unknown[];
	calculationRowVisible: boolean;
	sourcePaneId: string;
}

/** The built-in events, by id, with their payloads. */
export interface CoreEvents {
	'core.navigation.changed': { path: string; paneId: string };
	'core.selection.changed': { paths: string[]; paneId: string };
	'core.tab.created': { tabId: string };
	'core.tab.closed': { tabId: string };
	'core.tab.switched': { tabId: string; previousTabId: string | null };
	'core.file.renamed': { oldPath: string; newPath: string };
	'core.file.deleted': { paths: string[] };
	'core.file.saved': { path: string };
	'core.file-note.saved': { path: string; workspacePath: string; hasNote: boolean };
	'core.workspace-page-config.changed': { workspacePath: string; page: unknown };
	'core.workspace-values.changed':
		| { kind: 'delta'; sourcePaneId: string | null; cell: unknown; dependentDeltas: unknown[] }
		| {
				kind: 'refetch';
				sourcePaneId: string | null;
				workspaceId: string;
				workspacePath: string;
				filePaths: string[];
				propertyIds?: string[];
				reason: string;
		  };
	'core.workspace-properties.changed': { workspaceIds: string[]; sourcePaneId: string | null };
	'core.workspace-formula-output-types.changed': {
		workspaceId: string;
		workspacePath: string;
		propertyIds: string[];
		savedViews: unknown;
		sourcePaneId: string | null;
	};
	'core.file.opened': { path: string };
	'core.file.created': { path: string };
	'core.directory.changed': { path: string; paneId: string };
	'core.directory.renamed': { oldPath: string; newPath: string };
	'core.directory.deleted': { path: string };
	'core.directory.created': { path: string };
	'core.settings.changed': { key: string; value: unknown };
	'core.known-workspaces.changed': { paths: string[] };
	'core.config.hidden-globs.changed': { globs: string[] };
	'core.audio.track.changed': { trackId: string | null; path: string | null; index: number };
	'core.audio.queue.changed': { trackIds: string[]; length: number };
	'core.audio.playback.error': { trackId: string | null; message: string };
	'core.drives.changed': { reason: 'mounted' | 'unmounted' | 'changed' | 'poll'; platform: 'macos' | 'windows' | 'linux' | 'unknown' };
	'core.columns.layout.changed': ColumnLayoutChangedPayload;
	'core.layout.settled': LayoutSettledPayload;
}

/**
 * Plug-in events by id with their payloads. Empty here: a plug-in declares its own events by
 * augmenting it (`declare module '@quorex/plugin-api' { interface PluginEvents { 'acme.tool.done': { count: number } } }`).
 */
export interface PluginEvents {}

/** Every event id with a known payload. */
export interface EventMap extends CoreEvents, PluginEvents {}

/** The payload of an event id: its declared payload, else `unknown`. */
export type EventPayload<K extends string> = K extends keyof EventMap ? EventMap[K] : unknown;

export interface EventDefinition {
	id: string;
	description?: string;
	pluginId?: string;
	sincePluginApiVersion?: string;
}

export type EventHandler<T = unknown> = (payload: T) => unknown;

export interface EventHandlerEntry {
	handler: EventHandler;
	pluginId?: string;
	once: boolean;
}

export interface EventSubscription {
	unsubscribe(): void;
}

/** What the bus needs of its page; tests pass their own. */
export interface EventEnvironment {
	requestFrame(callback: () => void): number;
	cancelFrame(handle: number): void;
	now(): number;
	/** Calls `onResize` on window resizes; answers how to stop. */
	watchResize(onResize: () => void): () => void;
}

function defaultEnvironment(): EventEnvironment {
	const hasWindow = typeof window !== 'undefined';
	return {
		requestFrame: (cb) => (hasWindow && window.requestAnimationFrame ? window.requestAnimationFrame(cb) : (setTimeout(cb, 16) as unknown as number)),
		cancelFrame: (h) => (hasWindow && window.cancelAnimationFrame ? window.cancelAnimationFrame(h) : clearTimeout(h)),
		now: () => (typeof performance !== 'undefined' ? performance.now() : Date.now()),
		watchResize: (onResize) => {
			if (!hasWindow) return () => {};
			window.addEventListener('resize', onResize);
			return () => window.removeEventListener('resize', onResize);
		}
	};
}

const BUILTIN_EVENTS: [string, string][] = [
	['core.navigation.changed', 'Pane navigation path changed'],
	['core.selection.changed', 'File selection changed in a pane'],
	['core.tab.created', 'New tab created'],
	['core.tab.closed', 'Tab closed'],
	['core.tab.switched', 'Active tab changed'],
	['core.file.renamed', 'File or directory renamed'],
	['core.file.deleted', 'Files deleted'],
	['core.file.saved', 'File saved'],
	['core.file-note.saved', 'Persisted File Note content changed'],
	['core.workspace-page-config.changed', 'Portable Workspace Folder Page configuration changed'],
	['core.workspace-values.changed', 'Canonical Workspace Folder property cell deltas changed'],
	['core.workspace-properties.changed', 'Workspace Folder Property schemas changed'],
	['core.workspace-formula-output-types.changed', 'Formula output types changed and view consumers must normalize'],
	['core.file.opened', 'File opened'],
	['core.file.created', 'File created'],
	['core.directory.changed', 'Directory contents changed'],
	['core.directory.renamed', 'Directory renamed'],
	['core.directory.deleted', 'Directory deleted'],
	['core.directory.created', 'Directory created'],
	['core.settings.changed', 'App setting value changed'],
	['core.known-workspaces.changed', 'Known Workspaces list changed'],
	['core.config.hidden-globs.changed', 'Explorer always-hide globs changed'],
	['core.audio.track.changed', 'Global audio current track changed'],
	['core.audio.queue.changed', 'Global audio queue changed'],
	['core.audio.playback.error', 'Global audio playback error'],
	['core.drives.changed', 'Drive list invalidated and pane caches refreshed'],
	['core.columns.layout.changed', 'Details column layout changed for live-sync'],
	['core.layout.settled', 'Shell-owned geometry settled; consumers measure locally']
];

export function isValidEventId(id: unknown): id is string {
	return typeof id === 'string' && EVENT_ID_PATTERN.test(id);
}

/** Finite plain data: null, text, booleans, finite numbers, arrays and plain objects, no cycles. */
export function isPlainData(value: unknown, ancestors: object[] = []): boolean {
	if (value === null || typeof value === 'string' || typeof value === 'boolean') return true;
	if (typeof value === 'number') return Number.isFinite(value);
	if (typeof value !== 'object') return false;
	if (ancestors.includes(value)) return false;
	const inside = [...ancestors, value];
	if (Array.isArray(value)) {
		for (let i = 0; i < value.length; i++) {
			if (!(i in value) || !isPlainData(value[i], inside)) return false;
		}
		return true;
	}
	if (Object.getPrototypeOf(value) !== Object.prototype) return false;
	return Object.values(value).every((v) => isPlainData(v, inside));
}

function frozenCopy<T>(value: T): T {
	if (value === null || typeof value !== 'object') return value;
	const copy: unknown = Array.isArray(value)
		? value.map(frozenCopy)
		: Object.fromEntries(Object.entries(value).map(([k, v]) => [k, frozenCopy(v)]));
	return Object.freeze(copy) as T;
}

export class EventManager {
	#definitions = new Map<string, EventDefinition>();
	#handlers = new Map<string, Set<EventHandlerEntry>>();
	#initialized = false;
	#env: EventEnvironment;
	#stopResize: (() => void) | null = null;
	#resizeTimer: ReturnType<typeof setTimeout> | null = null;
	#pendingReasons = new Set<LayoutSettledReason>();
	#pendingIds = new Set<string>();
	#microtaskPending = false;
	#frame: number | null = null;

	constructor(env: EventEnvironment = defaultEnvironment()) {
		this.#env = env;
	}

	get initialized(): boolean {
		return this.#initialized;
	}

	init(): void {
		if (this.#initialized) return;
		for (const [id, description] of BUILTIN_EVENTS) {
			if (!this.#definitions.has(id)) this.registerEvent({ id, description });
		}
		this.#stopResize = this.#env.watchResize(() => this.#onResize());
		this.#initialized = true;
	}

	destroy(): void {
		this.#stopResize?.();
		this.#stopResize = null;
		if (this.#resizeTimer) clearTimeout(this.#resizeTimer);
		this.#resizeTimer = null;
		if (this.#frame !== null) this.#env.cancelFrame(this.#frame);
		this.#frame = null;
		this.#microtaskPending = false;
		this.#pendingReasons.clear();
		this.#pendingIds.clear();
		this.#handlers.clear();
		this.#definitions.clear();
		this.#initialized = false;
	}

	registerEvent(definition: EventDefinition): void {
		this.#checkId(definition.id);
		if (this.#definitions.has(definition.id)) {
			throw new Error(`Event id collision: "${definition.id}" is already registered`);
		}
		this.#definitions.set(definition.id, {
			...definition,
			sincePluginApiVersion: definition.sincePluginApiVersion || DEFAULT_API_VERSION
		});
	}

	unregisterEvent(id: string): void {
		this.#definitions.delete(id);
		this.#handlers.delete(id);
	}

	unregisterEventsByPlugin(pluginId: string): void {
		for (const [id, def] of [...this.#definitions]) if (def.pluginId === pluginId) this.unregisterEvent(id);
	}

	on<T = unknown>(id: string, handler: EventHandler<T>, pluginId?: string): EventSubscription {
		return this.#subscribe(id, handler as EventHandler, pluginId, false);
	}

	once<T = unknown>(id: string, handler: EventHandler<T>, pluginId?: string): EventSubscription {
		return this.#subscribe(id, handler as EventHandler, pluginId, true);
	}

	emit(id: string, payload: unknown): void {
		this.#checkRegistered(id);
		if (!isPlainData(payload)) throw new Error(`Event "${id}" payload must contain only finite plain data`);
		const frozen = frozenCopy(payload);
		const live = this.#handlers.get(id);
		if (!live || live.size === 0) return;
		const captured = [...live];
		for (const entry of captured) if (entry.once) live.delete(entry);
		for (const entry of captured) {
			try {
				const result = entry.handler(frozen);
				if (result && typeof (result as PromiseLike<unknown>).then === 'function') {
					(result as Promise<unknown>).then(undefined, (err) =>
						console.error(`Event handler failed for "${id}"`, err)
					);
				}
			} catch (err) {
				console.error(`Event handler failed for "${id}"`, err);
			}
		}
	}

	requestLayoutSettled(reason: LayoutSettledReason, affectedIds: readonly string[] = []): void {
		countPerf('layout-settled.request');
		this.#pendingReasons.add(reason);
		for (const id of affectedIds) this.#pendingIds.add(id);
		if (this.#microtaskPending || this.#frame !== null) return;
		this.#microtaskPending = true;
		queueMicrotask(() => {
			this.#microtaskPending = false;
			if (this.#frame !== null || this.#pendingReasons.size === 0) return;
			this.#frame = this.#env.requestFrame(() => {
				this.#frame = null;
				const reasons = [...this.#pendingReasons];
				const ids = [...this.#pendingIds];
				this.#pendingReasons.clear();
				this.#pendingIds.clear();
				if (!this.#definitions.has('core.layout.settled')) return;
				countPerf('layout-settled.emit');
				this.emit('core.layout.settled', { reasons, affectedIds: ids, timestamp: this.#env.now() });
			});
		});
	}

	unsubscribeAll(pluginId: string): void {
		for (const entries of this.#handlers.values()) {
			for (const entry of [...entries]) if (entry.pluginId === pluginId) entries.delete(entry);
		}
		this.unregisterEventsByPlugin(pluginId);
	}

	getRegisteredEvents(): EventDefinition[] {
		return [...this.#definitions.values()];
	}

	hasEvent(id: string): boolean {
		return this.#definitions.has(id);
	}

	getSubscriberCount(id: string): number {
		return this.#handlers.get(id)?.size ?? 0;
	}

	#subscribe(id: string, handler: EventHandler, pluginId: string | undefined, once: boolean): EventSubscription {
		this.#checkRegistered(id);
		const entry: EventHandlerEntry = { handler, pluginId, once };
		let set = this.#handlers.get(id);
		if (!set) {
			set = new Set();
			this.#handlers.set(id, set);
		}
		set.add(entry);
		let active = true;
		return {
			unsubscribe: () => {
				if (!active) return;
				active = false;
				this.#handlers.get(id)?.delete(entry);
			}
		};
	}

	#checkId(id: string): void {
		if (!isValidEventId(id)) throw new Error(`Invalid event id "${id}"`);
	}

	#checkRegistered(id: string): void {
		this.#checkId(id);
		if (!this.#definitions.has(id)) throw new Error(`Event "${id}" is not registered`);
	}

	#onResize(): void {
		if (this.#resizeTimer) clearTimeout(this.#resizeTimer);
		this.#resizeTimer = setTimeout(() => {
			this.#resizeTimer = null;
			this.requestLayoutSettled('window-resize');
		}, RESIZE_DEBOUNCE_MS);
	}
}

let pageEvents: EventManager | null = null;

/** The window's bus, created on first use. */
export function getEventManager(): EventManager {
	pageEvents ??= new EventManager();
	return pageEvents;
}
