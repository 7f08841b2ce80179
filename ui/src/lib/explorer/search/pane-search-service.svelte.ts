// One pane's search: its query and own search conditions, the runs in the core with their
// cancellation, and the hits the pane's views show in place of the folder listing.
import { holdKeysForField } from 'brenmoor-ui';
import type { FileEntry } from '../file-entry';
import { FilterService } from '../view-model/filter-service.svelte';
import { NO_METADATA } from '../view-model/workspace-fields';
import {
	SEARCH_DEBOUNCE_MS,
	defaultSearchQuery,
	hasCriteria,
	limitToSearchFields,
	normaliseSearchQuery,
	searchFields,
	wireSearchQuery,
	type SearchMode,
	type SearchQuery,
	type SearchScope,
	type SearchTarget
} from './search-query';

export interface SearchHit {
	entry: FileEntry;
	preview?: unknown;
}

interface SearchAnswer {
	files: SearchHit[];
	totalMatches?: number;
	truncated: boolean;
}

export interface PaneSearchHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	panePath(): string;
	/** Whether the pane's search panel is open. */
	panelOpen(): boolean;
	/** Asks for the Workspace values the pane's view needs of the hits. */
	requestViewValues(): void;
	/** Re-checks the broad-search column overlay. */
	syncColumnOverlay(): void;
	/** The window's next run number. */
	nextGeneration(): number;
	/** The profile's global tags, offered by the "tags" field (id and label). */
	globalTags?(): readonly { id: string; value: string }[];
}

const TWO_32 = 2 ** 32;

/**
 * Run numbers unique in the window: the core's cancel map is keyed by the number alone, so two
 * panes must never hold the same one. The counter starts at a random multiple of 2^32 below 2^53.
 */
export function createGenerationCounter(random: () => number = Math.random): () => number {
	let next = Math.floor(random() * 2 ** 20) * TWO_32 + 1;
	return () => next++;
}

const NO_WORKSPACE = { isInWorkspace: false, properties: [] } as never;
const messageOf = (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : String(e));

export class PaneSearchService {
	readonly #host: PaneSearchHost;
	readonly filters: FilterService;
	#query = $state<Omit<SearchQuery, 'filterGroup'>>(defaultSearchQuery(''));
	results = $state.raw<SearchHit[]>([]);
	totalMatches = $state(0);
	truncated = $state(false);
	isSearching = $state(false);
	/** The core's message when the last run failed. */
	error = $state<string | null>(null);
	version = $state(0);
	focusRequested = $state(false);
	#timer: ReturnType<typeof setTimeout> | null = null;
	#generation = 0;

	constructor(host: PaneSearchHost) {
		this.#host = host;
		this.filters = new FilterService({
			workspace: () => NO_WORKSPACE,
			metadata: () => NO_METADATA,
			metadataColumns: () => [],
			allMetadataFields: () => [],
			requestViewValues: () => {}
		});
		this.#query = this.#fresh();
	}

	#fresh(): Omit<SearchQuery, 'filterGroup'> {
		const { filterGroup: _, ...rest } = defaultSearchQuery(this.#host.panePath());
		return rest;
	}

	get fields() {
		return searchFields(this.#host.globalTags?.() ?? []);
	}

	// Query fields

	get text(): string {
		return this.#query.text;
	}
	set text(text: string) {
		this.#set({ text });
	}
	get query(): string {
		return this.text;
	}
	set query(text: string) {
		this.text = text;
	}
	get target(): SearchTarget {
		return this.#query.target;
	}
	set target(target: SearchTarget) {
		this.#set(target === 'content' && this.#query.mode === 'glob' ? { target, mode: 'simple' } : { target });
	}
	get mode(): SearchMode {
		return this.#query.mode;
	}
	set mode(mode: SearchMode) {
		this.#set({ mode });
	}
	get recursive(): boolean {
		const scope = this.#query.scope;
		return scope.kind === 'home' ? false : scope.recursive;
	}
	set recursive(recursive: boolean) {
		const scope = this.#query.scope;
		if (scope.kind === 'home') return;
		this.#set({ scope: { ...scope, recursive } }, true);
	}
	get caseSensitive(): boolean {
		return this.#query.caseSensitive;
	}
	set caseSensitive(v: boolean) {
		this.#set({ caseSensitive: v });
	}
	get respectGitignore(): boolean {
		return this.#query.respectGitignore;
	}
	set respectGitignore(v: boolean) {
		this.#set({ respectGitignore: v });
	}
	get includeHidden(): boolean {
		return this.#query.includeHidden;
	}
	set includeHidden(v: boolean) {
		this.#set({ includeHidden: v });
	}
	get includeSystem(): boolean {
		return this.#query.includeSystem;
	}
	set includeSystem(v: boolean) {
		this.#set({ includeSystem: v });
	}
	get scope(): SearchScope {
		return this.#query.scope;
	}
	set scope(scope: SearchScope) {
		this.#set({ scope }, true);
	}
	get maxResults(): number {
		return this.#query.maxResults;
	}

	get searchQuery(): SearchQuery {
		return { ...structuredClone($state.snapshot(this.#query)), filterGroup: structuredClone($state.snapshot(this.filters.filterGroup)) } as SearchQuery;
	}

	get scanHitCapReached(): boolean {
		return this.truncated;
	}

	get hasCriteria(): boolean {
		return hasCriteria({ text: this.#query.text, filterGroup: this.filters.filterGroup });
	}

	get isActiveInPane(): boolean {
		return this.#host.panelOpen() && this.hasCriteria;
	}

	get useBroadMetadata(): boolean {
		const scope = this.#query.scope;
		return scope.kind === 'home' || scope.recursive;
	}

	// Scheduling

	#set(change: Partial<Omit<SearchQuery, 'filterGroup'>>, _scopeChanged = false): void {
		this.#query = { ...this.#query, ...change };
		this.#schedule();
	}

	notifyFiltersChanged(): void {
		this.#schedule();
	}

	#cancelTimer(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
	}

	#schedule(): void {
		this.#cancelTimer();
		if (!this.hasCriteria) {
			this.#cancelRun();
			this.#clearResults();
			this.#host.syncColumnOverlay();
			return;
		}
		this.#host.syncColumnOverlay();
		// From the first key on the status says a search is coming, never the last run's count.
		this.isSearching = true;
		this.#timer = setTimeout(() => {
			this.#timer = null;
			void this.#run();
		}, SEARCH_DEBOUNCE_MS);
	}

	/** Enter: searches now, or clears the results when there is nothing to search for. */
	flushSearch(): Promise<void> {
		this.#cancelTimer();
		if (!this.hasCriteria) {
			this.#clearResults();
			return Promise.resolve();
		}
		return this.#run();
	}

	#clearResults(): void {
		this.results = [];
		this.totalMatches = 0;
		this.truncated = false;
		this.error = null;
		this.version++;
	}

	async #run(): Promise<void> {
		if (!this.hasCriteria) return;
		const query = wireSearchQuery(this.searchQuery, this.#host.panePath());
		if (!query) {
			this.isSearching = false;
			return;
		}
		if (this.#generation !== 0) await this.#sendCancel(this.#generation);
		const generation = this.#host.nextGeneration();
		this.#generation = generation;
		this.isSearching = true;
		try {
			const answer = await this.#host.invoke<SearchAnswer>('search_files_cmd', { query, generation });
			if (generation !== this.#generation) return;
			this.results = answer?.files ?? [];
			this.totalMatches = this.results.length;
			this.truncated = answer?.truncated === true;
			this.error = null;
			this.version++;
			this.#host.requestViewValues();
		} catch (e) {
			if (generation !== this.#generation) return;
			this.results = [];
			this.totalMatches = 0;
			this.truncated = false;
			this.error = messageOf(e);
			this.version++;
		} finally {
			if (generation === this.#generation) this.isSearching = false;
		}
	}

	async #sendCancel(generation: number): Promise<void> {
		await this.#host.invoke('search_cancel_cmd', { generation }).catch(() => {});
	}

	#cancelRun(): void {
		if (this.#generation !== 0) void this.#sendCancel(this.#generation);
		this.#generation = 0;
		this.isSearching = false;
	}

	// Reset, clear and stored queries

	resetToDefaults(): void {
		this.clear();
		this.requestFocus();
	}

	clear(): void {
		this.#cancelRun();
		this.#cancelTimer();
		this.#query = this.#fresh();
		this.filters.filterGroup = null;
		this.#clearResults();
		this.#host.syncColumnOverlay();
	}

	replaceQuery(stored: unknown): void {
		const query = normaliseSearchQuery(stored);
		const { filterGroup, ...rest } = query;
		this.#query = rest;
		this.filters.filterGroup = limitToSearchFields(filterGroup);
		this.#host.syncColumnOverlay();
		this.#schedule();
	}

	/** The pane went to another folder with the panel open: a pane search with criteria runs there. */
	notifyPanePathChanged(): void {
		if (this.#query.scope.kind === 'pane' && this.hasCriteria) this.#schedule();
	}

	requestFocus(): void {
		holdKeysForField();
		this.focusRequested = true;
	}

	consumeFocusRequest(): boolean {
		if (!this.focusRequested) return false;
		this.focusRequested = false;
		return true;
	}

	destroy(): void {
		this.#cancelRun();
		this.#cancelTimer();
	}
}
