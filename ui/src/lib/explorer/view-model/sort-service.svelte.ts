// A pane's chain of sort criteria.
import type { FileEntry } from '../file-entry';
import { createComparator, DEFAULT_SORT, sortFiles, type SortContext, type SortCriteria, type SortOrder } from './sorting';

const MODE_CYCLE = ['name', 'size', 'created', 'modified'];

export interface SortServiceHost {
	context(): SortContext;
	/** Asks the pane to load the Workspace values the active view needs. */
	requestViewValues(): void;
}

const fresh = (): SortCriteria[] => DEFAULT_SORT.map((c) => ({ ...c }));

export class SortService {
	#criteria = $state<SortCriteria[]>(fresh());
	#host: SortServiceHost;

	constructor(host: SortServiceHost) {
		this.#host = host;
	}

	get criteria(): SortCriteria[] {
		return this.#criteria;
	}

	set criteria(next: SortCriteria[]) {
		const seen = new Set<string>();
		const kept = next.filter((c) => !seen.has(c.property) && seen.add(c.property)).map((c) => ({ ...c }));
		this.#set(kept);
	}

	get mode(): string {
		return this.#criteria[0].property;
	}

	set mode(property: string) {
		this.#replaceFirst({ property });
	}

	get order(): SortOrder {
		return this.#criteria[0].order;
	}

	set order(order: SortOrder) {
		this.#replaceFirst({ order });
	}

	addSort(property: string, order: SortOrder = 'asc'): number | undefined {
		if (this.#criteria.some((c) => c.property === property)) return undefined;
		this.#set([...this.#criteria, { property, order }]);
		return this.#criteria.length - 1;
	}

	removeSort(index: number): void {
		if (index < 0 || index >= this.#criteria.length) return;
		this.#set(this.#criteria.filter((_, i) => i !== index));
	}

	updateSort(index: number, changes: Partial<SortCriteria>): void {
		if (index < 0 || index >= this.#criteria.length) return;
		if (changes.property !== undefined && this.#criteria.some((c, i) => i !== index && c.property === changes.property)) return;
		this.#set(this.#criteria.map((c, i) => (i === index ? { ...c, ...changes } : c)));
	}

	reorderSort(from: number, to: number): void {
		const n = this.#criteria.length;
		if (from === to || from < 0 || to < 0 || from >= n || to >= n) return;
		const next = [...this.#criteria];
		const [moved] = next.splice(from, 1);
		next.splice(to, 0, moved);
		this.#set(next);
	}

	clearSort(): void {
		this.#set(fresh());
	}

	cycleMode(): void {
		const at = MODE_CYCLE.indexOf(this.mode);
		this.mode = at < 0 ? 'name' : MODE_CYCLE[(at + 1) % MODE_CYCLE.length];
	}

	toggleOrder(): void {
		this.order = this.order === 'asc' ? 'desc' : 'asc';
	}

	/** The pane's folders-first setting, Workspace and metadata values as the comparator reads them. */
	context(): SortContext {
		return this.#host.context();
	}

	createComparator() {
		return createComparator(this.#criteria, this.#host.context());
	}

	sortFiles(files: readonly FileEntry[]): FileEntry[] {
		return sortFiles(files, this.#criteria, this.#host.context());
	}

	#replaceFirst(changes: Partial<SortCriteria>) {
		const [first, ...rest] = this.#criteria;
		const head = { ...first, ...changes };
		this.#set([head, ...rest.filter((c) => c.property !== head.property)]);
	}

	#set(next: SortCriteria[]) {
		this.#criteria = next.length === 0 ? fresh() : next;
		this.#host.requestViewValues();
	}
}
