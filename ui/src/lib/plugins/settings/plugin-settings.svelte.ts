// Plug-in settings: stored values apart from the effective ones, validated writes, persisted before published.
import { SvelteMap } from 'svelte/reactivity';
import type { PluginSettingsSchema, SettingsField } from '../types';

export interface PluginSettingsChange {
	key: string;
	value: unknown;
}

/** A settings listener's registration; `unsubscribe` removes it. */
export interface PluginSettingsSubscription {
	unsubscribe(): void;
}

export interface PluginSettings {
	get(key: string): unknown;
	set(key: string, value: unknown): Promise<void>;
	getAll(): Readonly<Record<string, unknown>>;
	getStored(key: string): unknown;
	unset(key: string): Promise<void>;
	reset(): Promise<void>;
	onChange(handler: (change: PluginSettingsChange) => void): PluginSettingsSubscription;
}

/** The interface's session state file, where each plug-in's stored values live under "plugin:<id>". */
export interface PluginSettingsStore {
	get(key: string): Promise<unknown>;
	/** Several keys in one read, in the order asked. */
	getMany?(keys: string[]): Promise<unknown[]>;
	set(key: string, value: unknown): Promise<void>;
}

const KEY_PATTERN = /^[A-Za-z][A-Za-z0-9._-]*$/;
const EMPTY: Readonly<Record<string, unknown>> = Object.freeze({});
const storeKey = (id: string) => `plugin:${id}`;
const blank = (v: unknown) => typeof v !== 'string' || v.trim() === '';
const isPlainObject = (v: unknown): v is Record<string, unknown> =>
	v !== null && typeof v === 'object' && !Array.isArray(v) && [Object.prototype, null].includes(Object.getPrototypeOf(v));

export function validatePluginSettingsValue(field: SettingsField, value: unknown): boolean {
	switch (field.type) {
		case 'boolean':
			return typeof value === 'boolean';
		case 'string':
		case 'path':
			return typeof value === 'string';
		case 'select':
			return typeof value === 'string' && field.options.some((o) => o.value === value);
		case 'number': {
			if (typeof value !== 'number' || !Number.isFinite(value)) return false;
			if (field.min !== undefined && value < field.min) return false;
			if (field.max !== undefined && value > field.max) return false;
			if (field.step === undefined) return true;
			const steps = (value - (field.min ?? 0)) / field.step;
			return Math.abs(steps - Math.round(steps)) <= 1e-9;
		}
		default:
			return false;
	}
}

export function validatePluginSettingsSchema(schema: PluginSettingsSchema): void {
	if (blank(schema?.title)) throw new Error('Invalid plugin settings schema: title is required');
	const keys = new Set<string>();
	for (const field of schema.fields ?? []) {
		const fail = (reason: string) => new Error(`Invalid plugin setting "${field.key}": ${reason}`);
		if (typeof field.key !== 'string' || !KEY_PATTERN.test(field.key)) {
			throw fail("key must start with a letter and contain only letters, digits, '.', '_', or '-'");
		}
		if (keys.has(field.key)) throw fail('key is duplicated');
		keys.add(field.key);
		if (blank(field.label)) throw fail('label is required');
		if (field.type === 'number') {
			const { min, max, step } = field;
			if (min !== undefined && (!Number.isFinite(min) || (max !== undefined && min > max))) {
				throw fail('min must be finite and no greater than max');
			}
			if (max !== undefined && !Number.isFinite(max)) throw fail('max must be finite');
			if (step !== undefined && (!Number.isFinite(step) || step <= 0)) throw fail('step must be a positive finite number');
		}
		if (field.type === 'select') {
			if (!Array.isArray(field.options) || field.options.length === 0) throw fail('select fields require at least one option');
			const values = new Set<string>();
			for (const option of field.options) {
				if (blank(option?.value) || blank(option?.label)) throw fail('select option values and labels are required');
				if (values.has(option.value)) throw fail(`select option "${option.value}" is duplicated`);
				values.add(option.value);
			}
		}
		if (!validatePluginSettingsValue(field, field.default)) throw fail('default does not satisfy the field contract');
	}
}

function effectiveValues(schema: PluginSettingsSchema | undefined, stored: Record<string, unknown>) {
	const out: Record<string, unknown> = {};
	for (const field of schema?.fields ?? []) {
		const value = stored[field.key];
		out[field.key] = Object.hasOwn(stored, field.key) && validatePluginSettingsValue(field, value) ? value : field.default;
	}
	return Object.freeze(out);
}

interface Loaded {
	schema: PluginSettingsSchema | undefined;
	stored: Readonly<Record<string, unknown>>;
}

export class PluginSettingsService {
	#store: PluginSettingsStore;
	#loaded = new Map<string, Loaded>();
	#effective = new SvelteMap<string, Readonly<Record<string, unknown>>>();
	#listeners = new Map<string, Set<(change: PluginSettingsChange) => void>>();
	#apis = new Map<string, PluginSettings>();
	#logError: (message: string, error: unknown) => void;
	#batch: { key: string; resolve(value: unknown): void; reject(err: unknown): void }[] | null = null;
	/** Reads started by `readAhead`, by store key, until their plug-in's `loadSettings` takes them. */
	#ahead = new Map<string, Promise<unknown>>();

	constructor(store: PluginSettingsStore, logError: (message: string, error: unknown) => void = console.error) {
		this.#store = store;
		this.#logError = logError;
	}

	/** Starts reading the stored settings of plug-ins whose code is still loading; their `loadSettings` takes that read. */
	readAhead(ids: readonly string[]): void {
		for (const id of ids) {
			const key = storeKey(id);
			if (this.#ahead.has(key) || this.#loaded.has(id)) continue;
			const read = this.#read(key);
			read.catch(() => {});
			this.#ahead.set(key, read);
		}
	}

	async loadSettings(id: string, schema?: PluginSettingsSchema): Promise<void> {
		if (schema) validatePluginSettingsSchema(schema);
		const key = storeKey(id);
		const ahead = this.#ahead.get(key);
		this.#ahead.delete(key);
		// Without fields nothing stored can become effective.
		const read = schema?.fields.length ? await (ahead ?? this.#read(key)) : null;
		const stored = Object.freeze(isPlainObject(read) ? { ...read } : {});
		this.#publish(id, schema, stored, (schema?.fields ?? []).map((f) => f.key));
	}

	isLoaded = (id: string) => this.#loaded.has(id);
	get = (id: string, key: string) => this.#effective.get(id)?.[key];
	getAll = (id: string): Readonly<Record<string, unknown>> => this.#effective.get(id) ?? EMPTY;
	getStored = (id: string, key: string) => this.#loaded.get(id)?.stored[key];
	/** The live effective record, for display. */
	getReactive = (id: string) => this.getAll(id);

	async set(id: string, key: string, value: unknown): Promise<void> {
		const { schema, stored } = this.#loaded.get(id) ?? { schema: undefined, stored: EMPTY };
		const field = this.#field(id, schema, key);
		if (!validatePluginSettingsValue(field, value)) {
			throw new Error(`Invalid plugin setting "${key}": value does not satisfy the field contract`);
		}
		const next = Object.freeze({ ...stored, [key]: value });
		await this.#write(id, next);
		this.#publish(id, schema, next, [key]);
	}

	async unset(id: string, key: string): Promise<void> {
		const { schema, stored } = this.#loaded.get(id) ?? { schema: undefined, stored: EMPTY };
		this.#field(id, schema, key);
		const { [key]: _, ...rest } = stored;
		const next = Object.freeze(rest);
		await this.#write(id, next);
		this.#publish(id, schema, next, [key]);
	}

	async resetToDefaults(id: string, schema?: PluginSettingsSchema): Promise<void> {
		const used = schema ?? this.#loaded.get(id)?.schema;
		if (!used) return;
		validatePluginSettingsSchema(used);
		await this.#write(id, {});
		this.#publish(id, used, EMPTY, used.fields.map((f) => f.key));
	}

	/** At deactivation; the stored values stay in the state file. */
	clearCache(id: string): void {
		this.#loaded.delete(id);
		this.#effective.delete(id);
	}

	async deleteSettings(id: string): Promise<void> {
		await this.#write(id, null);
		this.clearCache(id);
	}

	getAPI(id: string): PluginSettings {
		let api = this.#apis.get(id);
		if (!api) {
			api = Object.freeze({
				get: (key: string) => this.get(id, key),
				set: (key: string, value: unknown) => this.set(id, key, value),
				getAll: () => this.getAll(id),
				getStored: (key: string) => this.getStored(id, key),
				unset: (key: string) => this.unset(id, key),
				reset: () => this.resetToDefaults(id),
				onChange: (handler: (change: PluginSettingsChange) => void) => this.#subscribe(id, handler)
			});
			this.#apis.set(id, api);
		}
		return api;
	}

	// A read started ahead of this write would show the values it replaced.
	#write(id: string, value: unknown): Promise<void> {
		this.#ahead.delete(storeKey(id));
		return this.#store.set(storeKey(id), value);
	}

	// The reads asked for in one turn (the plug-ins activating together) go to the store as one.
	#read(key: string): Promise<unknown> {
		const store = this.#store;
		if (!store.getMany) return store.get(key);
		return new Promise((resolve, reject) => {
			if (this.#batch) return void this.#batch.push({ key, resolve, reject });
			const batch = (this.#batch = [{ key, resolve, reject }]);
			queueMicrotask(() => {
				this.#batch = null;
				store.getMany!(batch.map((r) => r.key)).then(
					(values) => batch.forEach((r, i) => r.resolve(values[i] ?? null)),
					(err) => batch.forEach((r) => r.reject(err))
				);
			});
		});
	}

	#field(id: string, schema: PluginSettingsSchema | undefined, key: string): SettingsField {
		const field = schema?.fields.find((f) => f.key === key);
		if (!field) throw new Error(`Unknown plugin setting "${key}" for "${id}"`);
		return field;
	}

	#publish(id: string, schema: PluginSettingsSchema | undefined, stored: Readonly<Record<string, unknown>>, changed: string[]): void {
		const effective = effectiveValues(schema, stored);
		this.#loaded.set(id, { schema, stored });
		this.#effective.set(id, effective);
		const listeners = this.#listeners.get(id);
		if (!listeners) return;
		for (const key of changed) {
			for (const listener of [...listeners]) {
				try {
					listener({ key, value: effective[key] });
				} catch (err) {
					this.#logError(`Plugin settings listener failed for "${id}"`, err);
				}
			}
		}
	}

	#subscribe(id: string, handler: (change: PluginSettingsChange) => void) {
		const listeners = this.#listeners.get(id) ?? new Set();
		this.#listeners.set(id, listeners);
		listeners.add(handler);
		let live = true;
		return {
			unsubscribe: () => {
				if (!live) return;
				live = false;
				listeners.delete(handler);
				if (listeners.size === 0 && this.#listeners.get(id) === listeners) this.#listeners.delete(id);
			}
		};
	}
}

/** A view option as one pane renders it: the saved view's override, else the plug-in's setting, else the fallback. */
export function resolveViewOption<T>(
	pane: { viewOptionOverride?(pluginId: string, key: string): unknown },
	settings: Pick<PluginSettingsService, 'get'>,
	pluginId: string,
	key: string,
	fallback: T
): T {
	const override = pane.viewOptionOverride?.(pluginId, key);
	if (override !== undefined) return override as T;
	const value = settings.get(pluginId, key);
	return value === undefined ? fallback : (value as T);
}
