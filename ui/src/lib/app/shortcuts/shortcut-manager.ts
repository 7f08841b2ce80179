// Every keyboard action of the window, the user's overrides, the conflict index and key handling.
import {
	canonicalizeShortcut,
	getPlatform,
	matchesEvent,
	parseShortcut,
	resolveDefinition,
	type ParsedShortcut,
	type ShortcutDefinition,
	type ShortcutPlatform
} from './shortcut-parser';
import { formatShortcut } from './shortcut-display';

export const MAX_SHORTCUTS_PER_ACTION = 3;
export const SHORTCUTS_STATE_NAME = 'shortcuts';
export const OVERRIDES_KEY = 'shortcutOverrides';
const DEFAULT_SECTION = 'Builtin';
const DEFAULT_SUBSECTION = 'General';

export interface ShortcutRegistration {
	id: string;
	label: string;
	description?: string;
	defaults?: ShortcutDefinition[];
	section?: string;
	subsection?: string;
	/** Higher is tried first; 0 when absent. */
	priority?: number;
	/** True: the key event's default handling is not suppressed. */
	allowDefault?: boolean;
	when?: () => boolean;
	/** Exactly false means the key was not handled and the next action is tried. */
	handler: (event: KeyboardEvent) => unknown;
}

export type ShortcutOverride = (string | null)[];
export type ShortcutOverrides = Record<string, ShortcutOverride>;

export interface ShortcutConflict {
	shortcut: string;
	existingActionId: string;
	existingActionLabel: string;
}

export interface ShortcutSubsection {
	id: string;
	label: string;
	registrations: ShortcutRegistration[];
}

export interface ShortcutSection {
	id: string;
	label: string;
	subsections: ShortcutSubsection[];
}

/** The key-value store file that keeps the overrides. */
export interface ShortcutStore {
	get(key: string): Promise<unknown>;
	set(key: string, value: unknown): Promise<void>;
	save(): Promise<void>;
}

export interface ShortcutManagerHost {
	platform?: ShortcutPlatform;
	openStore?: () => Promise<ShortcutStore>;
	/** Tells every window that preferences changed. */
	announce?: () => Promise<void> | void;
}

/** Keeps only what an override may hold: up to 3 texts or nulls per action. */
function sanitizeOverrides(value: unknown): ShortcutOverrides | null {
	if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
	const out: ShortcutOverrides = {};
	for (const [id, list] of Object.entries(value as Record<string, unknown>)) {
		if (!Array.isArray(list)) continue;
		out[id] = list
			.slice(0, MAX_SHORTCUTS_PER_ACTION)
			.map((entry) => (typeof entry === 'string' ? entry : null));
	}
	return out;
}

function ignoresKeys(event: KeyboardEvent): boolean {
	const target = event.target as (HTMLElement & { isContentEditable?: boolean }) | null;
	if (target && typeof target === 'object' && 'tagName' in target) {
		if (target.isContentEditable === true) return true;
		if (target.closest?.('[contenteditable]:not([contenteditable="false"])')) return true;
		const tag = String(target.tagName).toUpperCase();
		if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
	}
	const doc = typeof document === 'undefined' ? null : document;
	return doc?.querySelector('[role="dialog"][aria-modal="true"]') != null;
}

export class ShortcutManager {
	readonly platform: ShortcutPlatform;
	readonly #host: ShortcutManagerHost;
	#registrations: ShortcutRegistration[] = [];
	#byId = new Map<string, ShortcutRegistration>();
	#overrides: ShortcutOverrides = {};
	#index = new Map<string, string>();
	#parsed = new Map<string, ParsedShortcut[]>();
	// The index is built when first asked for after a change, not at each of many registrations.
	#stale = false;
	#load: Promise<void> | null = null;
	#ready = false;
	#store: Promise<ShortcutStore> | null = null;

	constructor(host: ShortcutManagerHost = {}) {
		this.#host = host;
		this.platform = host.platform ?? getPlatform();
	}

	get isReady(): boolean {
		return this.#ready;
	}

	// Lifecycle

	init(): void {
		this.#load ??= this.#loadOverrides();
	}

	ready(): Promise<void> {
		this.init();
		return this.#load!;
	}

	reload(): Promise<void> {
		this.#load = this.#loadOverrides();
		return this.#load;
	}

	destroy(): void {
		this.#registrations = [];
		this.#byId.clear();
		this.#index.clear();
		this.#parsed.clear();
	}

	// Registrations

	register(registration: ShortcutRegistration): void {
		if (this.#add(registration)) this.#changed();
	}

	registerAll(registrations: ShortcutRegistration[]): void {
		let added = false;
		for (const r of registrations) added = this.#add(r) || added;
		if (added) this.#changed();
	}

	unregister(id: string): void {
		if (!this.#byId.delete(id)) return;
		this.#registrations = this.#registrations.filter((r) => r.id !== id);
		this.#changed();
	}

	unregisterByPrefix(prefix: string): void {
		const kept = this.#registrations.filter((r) => !r.id.startsWith(prefix));
		if (kept.length === this.#registrations.length) return;
		for (const r of this.#registrations) if (r.id.startsWith(prefix)) this.#byId.delete(r.id);
		this.#registrations = kept;
		this.#changed();
	}

	has(id: string): boolean {
		return this.#byId.has(id);
	}

	get(id: string): ShortcutRegistration | undefined {
		return this.#byId.get(id);
	}

	getAllRegistrations(): ShortcutRegistration[] {
		return [...this.#registrations];
	}

	// Active shortcuts

	getShortcutsForAction(id: string): string[] {
		const reg = this.#byId.get(id);
		if (!reg) return [];
		const override = this.#overrides[id];
		if (override) return override.filter((s): s is string => typeof s === 'string');
		return (reg.defaults ?? [])
			.slice(0, MAX_SHORTCUTS_PER_ACTION)
			.map((d) => resolveDefinition(d, this.platform))
			.filter((s): s is string => s !== undefined);
	}

	getDisplayShortcut(id: string): string | null {
		const first = this.getShortcutsForAction(id)[0];
		return first === undefined ? null : formatShortcut(first, this.platform);
	}

	getDisplayShortcuts(id: string): string[] {
		return this.getShortcutsForAction(id).map((s) => formatShortcut(s, this.platform));
	}

	checkConflict(text: string, excludedActionId?: string): ShortcutConflict | null {
		const canonical = canonicalizeShortcut(parseShortcut(text, this.platform));
		const holder = this.#indexed().get(canonical);
		if (holder === undefined || holder === excludedActionId) return null;
		const reg = this.#byId.get(holder);
		if (!reg) return null;
		return { shortcut: text, existingActionId: holder, existingActionLabel: reg.label };
	}

	// Overrides

	/** `together`: actions that share these keys by design (one command for one item, one for many) get them all. */
	async setOverride(id: string, shortcuts: (string | null)[], together: readonly string[] = [id]): Promise<void> {
		for (const text of shortcuts) {
			if (text === null) continue;
			const conflict = this.checkConflict(text, id);
			if (conflict && !together.includes(conflict.existingActionId))
				throw new Error(`Shortcut "${text}" is already assigned to "${conflict.existingActionLabel}"`);
		}
		const kept = shortcuts.slice(0, MAX_SHORTCUTS_PER_ACTION);
		this.#overrides = { ...this.#overrides, ...Object.fromEntries([id, ...together].map((each) => [each, kept])) };
		this.#changed();
		await this.#save();
	}

	async resetToDefault(id: string): Promise<void> {
		const { [id]: _dropped, ...rest } = this.#overrides;
		this.#overrides = rest;
		this.#changed();
		await this.#save();
	}

	async resetAll(): Promise<void> {
		this.#overrides = {};
		this.#changed();
		await this.#save();
	}

	hasOverride(id: string): boolean {
		return Object.hasOwn(this.#overrides, id);
	}

	// Keys

	handleKeyDown(event: KeyboardEvent): boolean {
		if (ignoresKeys(event)) return false;
		this.#indexed();
		const matching = this.#registrations.filter((r) =>
			(this.#parsed.get(r.id) ?? []).some((p) => matchesEvent(p, event))
		);
		// Array.prototype.sort is stable, so equal priorities keep registration order.
		matching.sort((a, b) => (b.priority ?? 0) - (a.priority ?? 0));
		for (const reg of matching) {
			if (reg.when && !reg.when()) continue;
			const result = reg.handler(event);
			if (!reg.allowDefault) event.preventDefault();
			if (result === false) continue;
			return true;
		}
		return false;
	}

	// Settings page

	getSections(): ShortcutSection[] {
		const sections = new Map<string, Map<string, ShortcutRegistration[]>>();
		for (const reg of this.#registrations) {
			const section = reg.section || DEFAULT_SECTION;
			const subsection = reg.subsection || DEFAULT_SUBSECTION;
			const subs = sections.get(section) ?? new Map<string, ShortcutRegistration[]>();
			sections.set(section, subs);
			subs.set(subsection, [...(subs.get(subsection) ?? []), reg]);
		}
		const order = (first: string) => (a: string, b: string) =>
			a === first ? -1 : b === first ? 1 : a < b ? -1 : a > b ? 1 : 0;
		return [...sections.keys()].sort(order(DEFAULT_SECTION)).map((section) => {
			const subs = sections.get(section)!;
			return {
				id: section,
				label: section,
				subsections: [...subs.keys()].sort(order(DEFAULT_SUBSECTION)).map((sub) => ({
					id: sub,
					label: sub,
					registrations: [...subs.get(sub)!].sort((a, b) => a.label.localeCompare(b.label))
				}))
			};
		});
	}

	// Internals

	#add(registration: ShortcutRegistration): boolean {
		if (this.#byId.has(registration.id)) return false;
		this.#byId.set(registration.id, registration);
		this.#registrations.push(registration);
		return true;
	}

	#changed(): void {
		this.#stale = true;
	}

	#indexed(): Map<string, string> {
		if (!this.#stale) return this.#index;
		this.#stale = false;
		this.#index.clear();
		this.#parsed.clear();
		for (const reg of this.#registrations) {
			const parsed = this.getShortcutsForAction(reg.id).map((s) => parseShortcut(s, this.platform));
			this.#parsed.set(reg.id, parsed);
			for (const p of parsed) {
				const canonical = canonicalizeShortcut(p);
				if (!this.#index.has(canonical)) this.#index.set(canonical, reg.id);
			}
		}
		return this.#index;
	}

	#openStore(): Promise<ShortcutStore> {
		const open = this.#host.openStore;
		if (!open) return Promise.reject(new Error('No shortcut store'));
		this.#store ??= open();
		this.#store.catch(() => (this.#store = null));
		return this.#store;
	}

	async #loadOverrides(): Promise<void> {
		try {
			const store = await this.#openStore();
			const value = sanitizeOverrides(await store.get(OVERRIDES_KEY));
			if (value) {
				this.#overrides = value;
				this.#changed();
			}
		} catch {
			// the manager keeps what it holds and stays usable
		} finally {
			this.#ready = true;
		}
	}

	async #save(): Promise<void> {
		try {
			const store = await this.#openStore();
			await store.set(OVERRIDES_KEY, this.#overrides);
			await store.save();
			await this.#host.announce?.();
		} catch {
			// a failed write keeps the overrides in memory
		}
	}
}

let instance: ShortcutManager | null = null;

/** The window's shortcut manager, created on first use. */
export function getShortcutManager(): ShortcutManager {
	instance ??= new ShortcutManager();
	return instance;
}

/** Starts the window's shortcut manager afresh, connected to `host`. */
export function createWindowShortcutManager(host: ShortcutManagerHost): ShortcutManager {
	instance = new ShortcutManager(host);
	return instance;
}
