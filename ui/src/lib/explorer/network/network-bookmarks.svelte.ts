// The remembered network shares the Navigator lists, in the core's order.
export interface NetworkBookmark {
	id: string;
	host: string;
	share: string;
	port?: number;
	label: string;
	canonicalUrl: string;
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

const text = (v: unknown): v is string => typeof v === 'string';

function readBookmark(value: unknown): NetworkBookmark | null {
	const r = (value ?? {}) as Record<string, unknown>;
	if (!text(r.id) || !text(r.host) || !text(r.share) || !text(r.canonicalUrl)) return null;
	const bookmark: NetworkBookmark = { id: r.id, host: r.host, share: r.share, label: text(r.label) ? r.label : '', canonicalUrl: r.canonicalUrl };
	if (typeof r.port === 'number') bookmark.port = r.port;
	return bookmark;
}

export class NetworkBookmarksManager {
	items = $state.raw<NetworkBookmark[]>([]);
	loaded = $state(false);
	readonly canonicalUrls = $derived(new Set(this.items.map((b) => b.canonicalUrl)));
	#invoke: Invoke;
	#loading: Promise<void> | null = null;

	constructor(invoke: Invoke) {
		this.#invoke = invoke;
	}

	init(): void {
		this.#loading ??= this.load();
	}

	ready(): Promise<void> {
		this.init();
		return this.#loading!;
	}

	async load(): Promise<void> {
		try {
			const list = await this.#invoke<unknown[]>('list_network_bookmarks_cmd');
			this.items = (Array.isArray(list) ? list : []).map(readBookmark).filter((b): b is NetworkBookmark => b !== null);
			this.loaded = true;
		} catch {
			this.items = [];
		}
	}

	async upsertFromConnect(host: string, share: string, port?: number): Promise<NetworkBookmark> {
		const answer = readBookmark(await this.#invoke('upsert_network_bookmark_cmd', { req: { host, share, port } }));
		if (!answer) throw new Error('The bookmark reply could not be read');
		const at = this.items.findIndex((b) => b.id === answer.id);
		this.items = at < 0 ? [...this.items, answer] : this.items.map((b, i) => (i === at ? answer : b));
		return answer;
	}

	async rename(id: string, label: string): Promise<void> {
		await this.#invoke('rename_network_bookmark_cmd', { id, label });
		this.items = this.items.map((b) => (b.id === id ? { ...b, label: label.trim() } : b));
	}

	async delete(id: string): Promise<void> {
		await this.#invoke('delete_network_bookmark_cmd', { id });
		this.items = this.items.filter((b) => b.id !== id);
	}
}
