// A synchronous index over the core's wiki-link search: the editor's hooks answer from caches
// at once and the caches fill in the background.
import { parentDir, resolveRelativePath } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';
import { compileHiddenGlobMatchers, matchesHiddenGlobMatchers } from '$lib/explorer/visibility';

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
	/** A line of the list that is no target (what the list leaves out). */
	disabled?: boolean;
}

/** The folders below the note's folder that are read for candidates, and the entries taken from each folder. */
export const BESIDE_FOLDER_LIMIT = 20;
export const BESIDE_ENTRY_LIMIT = 500;
export const BESIDE_FRESH_MS = 5000;
export const LIMITED_NOTICE_ID = 'wiki-link-list-limited';

interface BesideFiles {
	files: { path: string; relative: string; name: string }[];
	limited: boolean;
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

const joinPath = (dir: string, name: string) => (dir.endsWith('/') ? dir + name : `${dir}/${name}`);

export class WikiLinkIndex {
	readonly #search = new Map<string, WikiLinkCandidate[]>();
	readonly #inFlight = new Map<string, Promise<WikiLinkCandidate[]>>();
	readonly #resolution = new Map<string, string | null>();
	readonly #display = new Map<string, WikiLinkDisplay | null>();
	readonly #beside = new Map<string, { at: number; read: Promise<BesideFiles> }>();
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
			this.#beside.clear();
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
			if (currentFilePath) list.push(...(await this.#besideCandidates(query, currentFilePath, list)));
			this.#store(key, list);
			this.#nudgeFocusedSurface();
			return list;
		} catch {
			return this.#search.get(key) ?? [];
		}
	}

	/**
	 * The files beside the note and in the folders just below it that the core did not offer, as
	 * targets relative to the note; a last line says when the folders read or the list were cut.
	 */
	async #besideCandidates(query: string, currentFilePath: string, offered: WikiLinkCandidate[]): Promise<WikiLinkCandidate[]> {
		const folder = parentDir(currentFilePath);
		if (!folder) return [];
		// A folder is read again once its listing is a few seconds old: a file made meanwhile is offered.
		let held = this.#beside.get(folder);
		if (!held || Date.now() - held.at > BESIDE_FRESH_MS) {
			held = { at: Date.now(), read: this.#readBeside(folder) };
			this.#beside.set(folder, held);
			while (this.#beside.size > MAX_SEARCH_CACHE_ENTRIES) this.#beside.delete(this.#beside.keys().next().value as string);
		}
		const beside = await held.read;
		const hidden = compileHiddenGlobMatchers(this.#host?.hiddenGlobs() ?? []);
		const q = query.trim().toLowerCase();
		const taken = new Set(offered.map((c) => c.id));
		const out: WikiLinkCandidate[] = [];
		let limited = beside.limited;
		for (const f of beside.files) {
			if (f.path === currentFilePath || taken.has(f.path) || matchesHiddenGlobMatchers(f.name, f.path, hidden)) continue;
			if (q && !f.relative.toLowerCase().includes(q)) continue;
			if (offered.length + out.length >= DEFAULT_SEARCH_LIMIT) {
				limited = true;
				break;
			}
			const target = `./${f.relative}`;
			const sub = f.relative.includes('/') ? f.relative.slice(0, f.relative.lastIndexOf('/')) : '';
			out.push({ id: f.path, target, label: f.name, subtitle: sub ? `Beside this note · ${sub}` : 'Beside this note', icon: DEFAULT_FILE_ICON });
			this.#resolution.set(this.#resolutionKey(target, currentFilePath), f.path);
		}
		if (limited && out.length > 0) {
			out.push({ id: LIMITED_NOTICE_ID, target: '', label: 'Not every file beside this note is listed: type more of the name', subtitle: '', icon: '', disabled: true });
		}
		return out;
	}

	/** The note's folder and up to `BESIDE_FOLDER_LIMIT` folders in it, up to `BESIDE_ENTRY_LIMIT` entries each; dot-files left out. */
	async #readBeside(folder: string): Promise<BesideFiles> {
		const list = async (dir: string) => {
			try {
				const entries = await this.#host!.invoke<FileEntry[]>('read_directory', { path: dir });
				return Array.isArray(entries) ? entries : [];
			} catch {
				return [];
			}
		};
		const visible = (e: FileEntry) => !e.name.startsWith('.');
		const byName = (a: FileEntry, b: FileEntry) => a.name.localeCompare(b.name);
		const top = (await list(folder)).filter(visible).sort(byName);
		let limited = top.length > BESIDE_ENTRY_LIMIT;
		const shown = top.slice(0, BESIDE_ENTRY_LIMIT);
		const files: BesideFiles['files'] = shown.filter((e) => e.is_file).map((e) => ({ path: e.path, relative: e.name, name: e.name }));
		const folders = shown.filter((e) => e.is_dir && !e.is_symlink);
		if (folders.length > BESIDE_FOLDER_LIMIT) limited = true;
		for (const sub of folders.slice(0, BESIDE_FOLDER_LIMIT)) {
			const inner = (await list(sub.path)).filter(visible).sort(byName);
			if (inner.length > BESIDE_ENTRY_LIMIT) limited = true;
			for (const e of inner.slice(0, BESIDE_ENTRY_LIMIT)) {
				if (e.is_file) files.push({ path: e.path || joinPath(sub.path, e.name), relative: `${sub.name}/${e.name}`, name: e.name });
			}
		}
		return { files, limited };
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
