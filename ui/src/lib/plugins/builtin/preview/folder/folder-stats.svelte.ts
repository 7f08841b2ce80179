// One folder's statistics view: cached numbers painted at once, one cancellable scan, and the
// cache row written from its answer. A failed scan keeps what came from the cache.
import { errorMessage } from '$lib/app/error';
import type { FolderCacheStore } from './folder-cache-store';

export interface FolderCounts {
	total_files: number;
	total_folders: number;
}

export interface FolderFileType {
	category: string;
	count: number;
	bytes: number;
	percentage: number;
	color: string;
}

export interface FolderStats extends FolderCounts {
	total_size: number;
	hidden_files: number;
	file_types: FolderFileType[];
	oldest_modified: number | null;
	newest_modified: number | null;
}

export interface FolderStatsHost {
	cache: FolderCacheStore;
	scan(path: string, scanId: string): Promise<FolderStats>;
	cancel(scanId: string): Promise<unknown>;
	now(): number;
	newScanId?(): string;
}

export function makeScanId(): string {
	if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
	return `folder-scan-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;
}

function parse<T>(text: string | null | undefined, valid: (v: unknown) => boolean): T | null {
	if (!text) return null;
	try {
		const value: unknown = JSON.parse(text);
		return valid(value) ? (value as T) : null;
	} catch {
		return null;
	}
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isCounts = (v: unknown) => isObject(v) && typeof v.total_files === 'number' && typeof v.total_folders === 'number';
const isStats = (v: unknown) => isCounts(v) && isObject(v) && typeof v.total_size === 'number' && Array.isArray(v.file_types);

export class FolderStatsView {
	counts = $state.raw<FolderCounts | null>(null);
	stats = $state.raw<FolderStats | null>(null);
	countsLoading = $state(false);
	statsLoading = $state(false);

	readonly path: string;
	readonly scanId: string;
	#host: FolderStatsHost;
	#closed = false;

	constructor(path: string, host: FolderStatsHost) {
		this.path = path;
		this.#host = host;
		this.scanId = host.newScanId?.() ?? makeScanId();
	}

	async start(): Promise<void> {
		let cachedCounts = false;
		let cachedStats = false;
		try {
			const row = await this.#host.cache.read(this.path);
			const counts = parse<FolderCounts>(row?.counts_json, isCounts);
			const stats = parse<FolderStats>(row?.stats_json, isStats);
			if (this.#closed) return;
			if (counts) this.counts = { total_files: counts.total_files, total_folders: counts.total_folders };
			if (stats) this.stats = stats;
			cachedCounts = counts !== null;
			cachedStats = stats !== null;
		} catch {
			// an unreadable cache only means nothing to paint early
		}
		if (this.#closed) return;
		this.countsLoading = !cachedCounts;
		this.statsLoading = !cachedStats;
		try {
			const answer = await this.#host.scan(this.path, this.scanId);
			if (this.#closed) return;
			this.counts = { total_files: answer.total_files, total_folders: answer.total_folders };
			this.stats = answer;
			await this.#host.cache
				.write(this.path, JSON.stringify(this.counts), JSON.stringify(answer), this.#host.now())
				.catch(() => {});
		} catch (error) {
			if (this.#closed || errorMessage(error) === 'cancelled') return;
			if (!cachedCounts) this.counts = null;
			if (!cachedStats) this.stats = null;
		} finally {
			if (!this.#closed) {
				this.countsLoading = false;
				this.statsLoading = false;
			}
		}
	}

	close(): void {
		if (this.#closed) return;
		this.#closed = true;
		void this.#host.cancel(this.scanId).catch(() => {});
	}
}
