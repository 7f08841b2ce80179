// Client of the shell's key-value store plug-in: one JSON file of named entries.

export type PluginInvoke = <T>(plugin: string, command: string, args?: Record<string, unknown>) => Promise<T>;

export class KeyValueStore {
	readonly path: string;
	#rid: number;
	#invoke: PluginInvoke;

	private constructor(path: string, rid: number, invoke: PluginInvoke) {
		this.path = path;
		this.#rid = rid;
		this.#invoke = invoke;
	}

	static async open(invoke: PluginInvoke, path: string): Promise<KeyValueStore> {
		const rid = await invoke<number>('store', 'load', { path });
		return new KeyValueStore(path, rid, invoke);
	}

	/** The store's resource id, for a write sent as the page goes. */
	get rid(): number {
		return this.#rid;
	}

	async get(key: string): Promise<unknown> {
		const [value, exists] = await this.#invoke<[unknown, boolean]>('store', 'get', { rid: this.#rid, key });
		return exists ? value : undefined;
	}

	/** Several keys in one call, in the order asked; a missing key reads as undefined. */
	async getMany(keys: string[]): Promise<unknown[]> {
		const answers = await this.#invoke<[unknown, boolean][]>('store', 'get_many', { rid: this.#rid, keys });
		return keys.map((_, i) => (answers[i]?.[1] ? answers[i][0] : undefined));
	}

	async keys(): Promise<string[]> {
		return this.#invoke<string[]>('store', 'keys', { rid: this.#rid });
	}

	async set(key: string, value: unknown): Promise<void> {
		await this.#invoke('store', 'set', { rid: this.#rid, key, value });
	}

	async delete(key: string): Promise<void> {
		await this.#invoke('store', 'delete', { rid: this.#rid, key });
	}

	async save(): Promise<void> {
		await this.#invoke('store', 'save', { rid: this.#rid });
	}
}
