// Each plug-in's key-value storage: one shared state file ("plugin-data") holding entries under
// "<plug-in id>:<key>". The file is opened once per window; every change is saved before it resolves.
import { KeyValueStore, type PluginInvoke } from '$lib/session/kv-store';

export const PLUGIN_STORAGE_NAME = 'plugin-data';

export interface PluginStorageAPI {
	get(key: string): Promise<unknown>;
	set(key: string, value: unknown): Promise<void>;
	delete(key: string): Promise<void>;
	keys(): Promise<string[]>;
	clear(): Promise<void>;
}

export interface PluginStorageHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	invokePlugin: PluginInvoke;
}

const KEY_PATTERN = /^[A-Za-z][A-Za-z0-9._-]{0,127}$/;
const KEY_MESSAGE =
	"Plugin storage keys must start with a letter, be at most 128 characters, and contain only letters, digits, '.', '_', or '-'";

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
	v !== null && typeof v === 'object' && !Array.isArray(v) && [Object.prototype, null].includes(Object.getPrototypeOf(v));

function checkKey(key: unknown): string {
	if (typeof key !== 'string' || !KEY_PATTERN.test(key)) throw new Error(KEY_MESSAGE);
	return key;
}

function jsonSafe(value: unknown, seen: Set<object>): boolean {
	if (value === null || typeof value === 'string' || typeof value === 'boolean') return true;
	if (typeof value === 'number') return Number.isFinite(value);
	if (typeof value !== 'object') return false;
	if (seen.has(value)) return false;
	seen.add(value);
	let ok: boolean;
	if (Array.isArray(value)) {
		// A hole is a missing member.
		ok = value.length === Object.keys(value).length && value.every((v) => jsonSafe(v, seen));
	} else {
		ok = isPlainObject(value) && Object.values(value).every((v) => jsonSafe(v, seen));
	}
	seen.delete(value);
	return ok;
}

export const isJsonSafe = (value: unknown) => jsonSafe(value, new Set());

export class PluginStorageFile {
	#host: PluginStorageHost;
	#store: Promise<KeyValueStore> | null = null;
	#keys: Promise<Set<string>> | null = null;
	// Changes of one file go one after another, so no change is lost to an interleaved one.
	#writes: Promise<unknown> = Promise.resolve();

	constructor(host: PluginStorageHost) {
		this.#host = host;
	}

	forPlugin(pluginId: string): PluginStorageAPI {
		if (typeof pluginId !== 'string' || pluginId.trim() === '') throw new Error('A plug-in id is required for its storage');
		const prefix = `${pluginId}:`;
		return {
			get: async (key) => {
				const name = prefix + checkKey(key);
				await this.#writes.catch(() => {});
				const value = await (await this.#open()).get(name);
				return value === undefined ? null : value;
			},
			set: async (key, value) => {
				const name = prefix + checkKey(key);
				if (!isJsonSafe(value)) throw new Error(`Plugin storage value for "${key}" is not JSON-safe`);
				return this.#change(async (store, keys) => {
					await store.set(name, value);
					keys.add(name);
				});
			},
			delete: async (key) => {
				const name = prefix + checkKey(key);
				return this.#change(async (store, keys) => {
					await store.delete(name);
					keys.delete(name);
				});
			},
			keys: async () => {
				await this.#writes.catch(() => {});
				const store = await this.#open();
				const keys = await this.#liveKeys(store);
				return [...keys].filter((k) => k.startsWith(prefix)).map((k) => k.slice(prefix.length));
			},
			clear: () =>
				this.#change(async (store) => {
					// Other windows share the file: entries they wrote since this window read it go too.
					const keys = await this.#liveKeys(store);
					for (const name of [...keys].filter((k) => k.startsWith(prefix))) {
						await store.delete(name);
						keys.delete(name);
					}
				})
		};
	}

	#open(): Promise<KeyValueStore> {
		if (!this.#store) {
			const opening = this.#host
				.invoke<string>('get_state_file_path_cmd', { name: PLUGIN_STORAGE_NAME })
				.then((path) => KeyValueStore.open(this.#host.invokePlugin, path));
			this.#store = opening;
			this.#keys = opening.then((store) => this.#readKeys(store));
			// A failed open is tried again on the next use.
			this.#keys.catch(() => {
				this.#store = null;
				this.#keys = null;
			});
		}
		return this.#keys!.then(() => this.#store!);
	}

	/** Reads the entry names, moving each entry the earlier per-plug-in layout kept ("<id>" → record). */
	async #readKeys(store: KeyValueStore): Promise<Set<string>> {
		const names = await store.keys();
		const keys = new Set<string>();
		let moved = false;
		for (const name of names) {
			if (name.includes(':')) {
				keys.add(name);
				continue;
			}
			const value = await store.get(name);
			if (!isPlainObject(value)) continue;
			for (const [key, v] of Object.entries(value)) {
				if (!KEY_PATTERN.test(key) || !isJsonSafe(v)) continue;
				const entry = `${name}:${key}`;
				if (!names.includes(entry)) await store.set(entry, v);
				keys.add(entry);
			}
			await store.delete(name);
			moved = true;
		}
		if (moved) await store.save();
		return keys;
	}

	/** The entry names as the shared store holds them now, remembered for this window's later changes. */
	async #liveKeys(store: KeyValueStore): Promise<Set<string>> {
		const keys = await this.#keys!;
		const names = await store.keys();
		keys.clear();
		for (const name of names) if (name.includes(':')) keys.add(name);
		return keys;
	}

	#change(edit: (store: KeyValueStore, keys: Set<string>) => Promise<void>): Promise<void> {
		const run = this.#writes
			.catch(() => {})
			.then(async () => {
				const store = await this.#open();
				await edit(store, await this.#keys!);
				await store.save();
			});
		this.#writes = run;
		return run;
	}
}

let windowStorage: PluginStorageFile | null = null;

/** The window's one plug-in storage file. */
export function windowPluginStorageFile(host: PluginStorageHost): PluginStorageFile {
	windowStorage ??= new PluginStorageFile(host);
	return windowStorage;
}

export const createStorageAPI = (host: PluginStorageHost, pluginId: string) => windowPluginStorageFile(host).forPlugin(pluginId);

export const clearPluginStorage = (host: PluginStorageHost, pluginId: string) => createStorageAPI(host, pluginId).clear();
