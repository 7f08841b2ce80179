// A synchronous index over the core's wiki-link search: the editor's hooks answer from caches
// at once and the caches fill in the background.
import { parentDir, resolveRelativePath } from 'brenmoor-ui';

export const MAX_SEARCH_CACHE_ENTRIES = 64;
export const DEFAULT_SEARCH_LIMIT = 100;
export const DEFAULT_FILE_ICON = 'brenmoor-mono:file-outline';
export const FOLDER_ICON = 'brenmoor-mono:folder';

export interface WikiLinkCandidate {
	id: string;
	target: string;
	label: string;
	subtitle: string;
	icon: string;
}

export interface WikiLinkSearchResult {
	state: 'ready' | 'notFound' | 'unavailable';
	candidates: (WikiLinkCandidate & { availability?: 'available' | 'unavailable'; tooltip?: string })[];
	unavailableWorkspaceIds?: string[];
}

export interface WikiLinkResolveResult {
	state: 'exact' | 'ambiguous' | 'unavailable' | 'notFound';
	absolutePath?: string;
	tooltip?: string;
	icon?: string;
	workspaceId?: string;
}

export interface WikiLinkDisplay {
	tooltip: string;
	icon: string;
}

export interface WikiLinkIndexHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	storageReady(): Promise<void>;
	hiddenGlobs(): readonly string[];
	/** The element that has focus now; the document's by default. */
	activeElement?(): Element | null;
}

export const isExplicitTarget = (target: string) => /^\.\.?\//.test(target.trim());

const copyCandidate = ({ id, target, label, subtitle, icon }: WikiLinkCandidate): WikiLinkCandidate => ({ id, target, label, subtitle, icon });

export class WikiLinkIndex {
	readonly #search = new Map<string, WikiLinkCandidate[]>();
	readonly #inFlight = new Map<string, Promise<WikiLinkCandidate[]>>();
	readonly #resolution = new Map<string, string | null>();
	readonly #display = new Map<string, WikiLinkDisplay | null>();
	#refreshing: Promise<void> | null = null;
	#host: WikiLinkIndexHost | null;

	constructor(host: WikiLinkIndexHost | null = null) {
		this.#host = host;
	}

	configure(host: WikiLinkIndexHost): void {
		this.#host = host;
	}

	isFolderTarget(target: string): boolean {
		return target.trim().endsWith('/');
	}

	refresh(): Promise<void> {
		this.#refreshing ??= (async () => {
			await this.#host?.storageReady().catch(() => {});
			this.#search.clear();
			this.#inFlight.clear();
			this.#resolution.clear();
			this.#display.clear();
			await this.searchAsync('', undefined);
		})().finally(() => (this.#refreshing = null));
		return this.#refreshing;
	}

	#searchKey(query: string, currentFilePath?: string): string {
		const globs = this.#host?.hiddenGlobs() ?? [];
		return `${currentFilePath ?? ''}\u0000${query.trim().toLowerCase()}\u0000${globs.join('\n')}`;
	}

	#resolutionKey(target: string, currentFilePath?: string): string {
		return `${currentFilePath ?? ''}\u0000${target.trim()}`;
	}

	search(query: string, currentFilePath?: string): WikiLinkCandidate[] {
		const cached = this.#search.get(this.#searchKey(query, currentFilePath));
		if (cached) return cached;
		void this.searchAsync(query, currentFilePath);
		return [];
	}

	searchAsync(query: string, currentFilePath?: string): Promise<WikiLinkCandidate[]> {
		const key = this.#searchKey(query, currentFilePath);
		const pending = this.#inFlight.get(key);
		if (pending) return pending;
		const request = this.#runSearch(key, query, currentFilePath).finally(() => {
			if (this.#inFlight.get(key) === request) this.#inFlight.delete(key);
		});
		this.#inFlight.set(key, request);
		return request;
	}

	async #runSearch(key: string, query: string, currentFilePath?: string): Promise<WikiLinkCandidate[]> {
		try {
			if (!this.#host) throw new Error('no channel');
			const result = await this.#host.invoke<WikiLinkSearchResult>('search_wiki_links_cmd', {
				request: { query, currentFilePath: currentFilePath ?? null, limit: DEFAULT_SEARCH_LIMIT }
			});
			const rows = Array.isArray(result?.candidates) ? result.candidates : [];
			for (const row of rows) {
				const resolution = this.#resolutionKey(row.target, currentFilePath);
				this.#resolution.set(resolution, row.id);
				this.#display.set(resolution, { tooltip: row.tooltip ?? '', icon: row.icon || DEFAULT_FILE_ICON });
			}
			const list = rows.map(copyCandidate);
			this.#store(key, list);
			this.#nudgeFocusedSurface();
			return list;
		} catch {
			return this.#search.get(key) ?? [];
		}
	}

	#store(key: string, list: WikiLinkCandidate[]): void {
		this.#search.delete(key);
		this.#search.set(key, list);
		while (this.#search.size > MAX_SEARCH_CACHE_ENTRIES) {
			const oldest = this.#search.keys().next().value as string;
			this.#search.delete(oldest);
		}
	}

	/** The editor asks again for suggestions on a key release in its inline surface. */
	#nudgeFocusedSurface(): void {
		const focused = this.#host?.activeElement?.() ?? (typeof document !== 'undefined' ? document.activeElement : null);
		if (!focused || !focused.hasAttribute('data-md-inline-surface')) return;
		queueMicrotask(() => {
			const now = this.#host?.activeElement?.() ?? (typeof document !== 'undefined' ? document.activeElement : null);
			if (now === focused) focused.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true }));
		});
	}

	#explicitPath(target: string, currentFilePath?: string): string | null {
		if (!currentFilePath) return null;
		const relative = target.trim().replace(/\/$/, '');
		return resolveRelativePath(parentDir(currentFilePath), relative);
	}

	resolve(target: string, currentFilePath?: string): string | null {
		if (isExplicitTarget(target)) return this.#explicitPath(target, currentFilePath);
		const key = this.#resolutionKey(target, currentFilePath);
		void this.resolveAsync(target, currentFilePath);
		return this.#resolution.get(key) ?? null;
	}

	async resolveAsync(target: string, currentFilePath?: string): Promise<string | null> {
		if (isExplicitTarget(target)) return this.#explicitPath(target, currentFilePath);
		const key = this.#resolutionKey(target, currentFilePath);
		try {
			if (!this.#host) throw new Error('no channel');
			const result = await this.#host.invoke<WikiLinkResolveResult>('resolve_wiki_link_cmd', {
				request: { target, currentFilePath: currentFilePath ?? null }
			});
			const path = result?.absolutePath ?? null;
			this.#resolution.set(key, path);
			this.#display.set(key, result?.tooltip && result?.icon ? { tooltip: result.tooltip, icon: result.icon } : null);
			return path;
		} catch {
			return this.#resolution.get(key) ?? null;
		}
	}

	display(target: string, currentFilePath?: string): WikiLinkDisplay | null {
		if (isExplicitTarget(target)) {
			const path = this.#explicitPath(target, currentFilePath);
			if (path === null) return null;
			return { tooltip: path, icon: this.isFolderTarget(target) ? FOLDER_ICON : DEFAULT_FILE_ICON };
		}
		void this.resolveAsync(target, currentFilePath);
		return this.#display.get(this.#resolutionKey(target, currentFilePath)) ?? null;
	}
}

export const wikiLinkIndex = new WikiLinkIndex();

let readiness: Promise<void> | null = null;
let warmUp: Promise<void> | null = null;
let readinessSource: (() => Promise<void>) | null = null;

/** Where the storage readiness comes from; set when the plug-in activates. */
export function configureWikiLinkReadiness(source: () => Promise<void>): void {
	readinessSource = source;
}

/** Waits, once per run, for the core's stores. */
export function ensureWikiLinkProjectionReady(): Promise<void> {
	readiness ??= (readinessSource?.() ?? Promise.resolve()).catch(() => {});
	return readiness;
}

/** Once per run: the readiness, then a refresh of the index. */
export function ensureWikiLinkIndexRefresh(index: WikiLinkIndex = wikiLinkIndex): Promise<void> {
	warmUp ??= ensureWikiLinkProjectionReady().then(() => index.refresh());
	return warmUp;
}
