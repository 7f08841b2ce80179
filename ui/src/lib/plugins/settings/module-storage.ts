// Stand-in for the plug-in storage that comes later: the stored values of built-in modules in one
// key-value file ("plugin-data"), one entry per plug-in id holding that plug-in's keys. The later
// storage takes over what this one kept.
import { KeyValueStore, type PluginInvoke } from '$lib/session/kv-store';

export const MODULE_STORAGE_NAME = 'plugin-data';

export interface ModuleStorage {
	get(key: string): Promise<unknown>;
	set(key: string, value: unknown): Promise<void>;
	delete(key: string): Promise<void>;
	keys(): Promise<string[]>;
}

export interface ModuleStorageHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	invokePlugin: PluginInvoke;
}

type Entry = Record<string, unknown>;

const isEntry = (v: unknown): v is Entry => typeof v === 'object' && v !== null && !Array.isArray(v);

export class ModuleStorageFile {
	#host: ModuleStorageHost;
	#store: Promise<KeyValueStore> | null = null;
	// Writes of one file go one after another, so no change is lost to an interleaved one.
	#writes: Promise<unknown> = Promise.resolve();

	constructor(host: ModuleStorageHost) {
		this.#host = host;
	}

	forPlugin(pluginId: string): ModuleStorage {
		if (pluginId.trim() === '') throw new Error('A plug-in id is required for its storage');
		return {
			get: async (key) => (await this.#entry(pluginId))[key],
			set: (key, value) => this.#change(pluginId, (entry) => void (entry[key] = value)),
			delete: (key) => this.#change(pluginId, (entry) => void delete entry[key]),
			keys: async () => Object.keys(await this.#entry(pluginId))
		};
	}

	#open(): Promise<KeyValueStore> {
		this.#store ??= this.#host
			.invoke<string>('get_state_file_path_cmd', { name: MODULE_STORAGE_NAME })
			.then((path) => KeyValueStore.open(this.#host.invokePlugin, path));
		// A failed open is tried again on the next use.
		this.#store.catch(() => (this.#store = null));
		return this.#store;
	}

	async #entry(pluginId: string): Promise<Entry> {
		await this.#writes.catch(() => {});
		const value = await (await this.#open()).get(pluginId);
		return isEntry(value) ? { ...value } : {};
	}

	#change(pluginId: string, edit: (entry: Entry) => void): Promise<void> {
		const run = this.#writes.catch(() => {}).then(async () => {
			const store = await this.#open();
			const value = await store.get(pluginId);
			const entry: Entry = isEntry(value) ? { ...value } : {};
			edit(entry);
			if (Object.keys(entry).length === 0) await store.delete(pluginId);
			else await store.set(pluginId, entry);
			await store.save();
		});
		this.#writes = run;
		return run;
	}
}

let windowStorage: ModuleStorageFile | null = null;

/** The window's one storage file of built-in modules. */
export function windowModuleStorageFile(host: ModuleStorageHost): ModuleStorageFile {
	windowStorage ??= new ModuleStorageFile(host);
	return windowStorage;
}
