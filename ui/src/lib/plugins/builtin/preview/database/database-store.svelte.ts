// One store per SQLite file: its tables, the chosen table and one page of its rows, all read by
// the core from the file opened read-only. Shared by every view of the file.
import { invoke as bridgeInvoke } from '$lib/core/bridge';
import type { PreviewSession } from '$lib/plugins/types';

export const DEFAULT_PAGE_SIZE = 100;

export interface DatabaseColumn {
	name: string;
	typeAffinity: string;
	notnull: boolean;
	pk: boolean | number;
}
export interface DatabaseTableMeta {
	name: string;
	rowCount: number | null;
	columns: DatabaseColumn[];
	error: string | null;
}
export interface DatabaseTableList {
	path: string;
	tables: DatabaseTableMeta[];
}
export type DatabaseCell = null | number | string | boolean | { __blob__: number };
export interface DatabasePage {
	columns: string[];
	rows: DatabaseCell[][];
	totalCount: number | null;
	offset: number;
	limit: number;
}
export type DatabaseRow = Record<string, DatabaseCell>;

type Invoke = <T>(name: string, args: Record<string, unknown>) => Promise<T>;


const failureText = (error: unknown, fallback: string) => {
	if (typeof error === 'string') return error;
	if (error instanceof Error && error.message) return error.message;
	return fallback;
};

export class DatabaseStore implements PreviewSession {
	dispose(): void {}
	tables = $state<DatabaseTableMeta[]>([]);
	selectedTableName = $state<string | null>(null);
	columns = $state<string[]>([]);
	rows = $state<DatabaseRow[]>([]);
	totalRowCount = $state<number | null>(null);
	offset = $state(0);
	pageSize = $state(DEFAULT_PAGE_SIZE);
	isLoading = $state(false);
	isLoadingRows = $state(false);
	error = $state<string | null>(null);
	readonly selectedTable = $derived(this.tables.find((t) => t.name === this.selectedTableName) ?? null);
	#path: string | null = null;
	readonly #invoke: Invoke;
	// Answers to an older table-list or page request than the newest one are dropped.
	#listGeneration = 0;
	#pageGeneration = 0;

	constructor(invoke: Invoke = bridgeInvoke) {
		this.#invoke = invoke;
	}

	async loadFile(file: { path: string }): Promise<void> {
		this.#path = file.path;
		const generation = ++this.#listGeneration;
		this.#pageGeneration++;
		this.isLoading = true;
		this.error = null;
		this.tables = [];
		this.columns = [];
		this.rows = [];
		this.selectedTableName = null;
		this.totalRowCount = null;
		this.offset = 0;
		try {
			const list = await this.#invoke<DatabaseTableList>('sqlite_preview_list_tables_cmd', { path: file.path });
			if (generation !== this.#listGeneration) return;
			this.tables = list.tables ?? [];
			if (this.tables.length > 0) void this.selectTable(this.tables[0].name);
		} catch (error) {
			if (generation !== this.#listGeneration) return;
			this.error = failureText(error, 'Failed to open database');
		} finally {
			if (generation === this.#listGeneration) this.isLoading = false;
		}
	}

	async selectTable(name: string): Promise<void> {
		this.selectedTableName = name;
		this.offset = 0;
		await this.#loadPage();
	}

	async nextPage(): Promise<void> {
		const next = this.offset + this.pageSize;
		if (this.totalRowCount !== null && next >= this.totalRowCount) return;
		this.offset = next;
		await this.#loadPage();
	}

	async prevPage(): Promise<void> {
		if (this.offset === 0) return;
		this.offset = Math.max(0, this.offset - this.pageSize);
		await this.#loadPage();
	}

	async setPageSize(size: number): Promise<void> {
		this.pageSize = Math.max(1, Math.floor(size));
		this.offset = 0;
		await this.#loadPage();
	}

	async #loadPage(): Promise<void> {
		const path = this.#path;
		const table = this.selectedTableName;
		if (path === null || table === null) return;
		const generation = ++this.#pageGeneration;
		this.isLoadingRows = true;
		this.error = null;
		try {
			const page = await this.#invoke<DatabasePage>('sqlite_preview_query_table_cmd', {
				path,
				table,
				limit: this.pageSize,
				offset: this.offset
			});
			if (generation !== this.#pageGeneration) return;
			const names = page.columns ?? [];
			this.columns = names;
			this.totalRowCount = page.totalCount ?? null;
			this.rows = (page.rows ?? []).map((cells) => Object.fromEntries(names.map((n, i) => [n, cells[i] ?? null])));
		} catch (error) {
			if (generation !== this.#pageGeneration) return;
			this.error = failureText(error, 'Failed to query table');
			this.rows = [];
			this.columns = [];
		} finally {
			if (generation === this.#pageGeneration) this.isLoadingRows = false;
		}
	}
}

/** The range text of the pager: "1–100 of 250". */
export function databaseRangeText(offset: number, shown: number, total: number | null, format: (n: number) => string = (n) => n.toLocaleString()): string {
	const start = shown === 0 ? 0 : offset + 1;
	const end = offset + shown;
	return `${format(start)}–${format(end)}${total !== null ? ` of ${format(total)}` : ''}`;
}

export function databaseCanGoNext(offset: number, pageSize: number, shown: number, total: number | null): boolean {
	return total !== null ? offset + pageSize < total : shown >= pageSize;
}

/** A cell as the grid writes it. */
export function databaseCellText(value: unknown): string {
	if (value === null || value === undefined) return 'NULL';
	if (typeof value === 'string') return value;
	if (typeof value === 'number' || typeof value === 'boolean') return String(value);
	if (typeof value === 'object' && '__blob__' in (value as object)) return `[BLOB · ${(value as { __blob__: number }).__blob__} bytes]`;
	try {
		return JSON.stringify(value);
	} catch {
		return String(value);
	}
}

/** A store of its own for one viewer's session, asked to load (without waiting); never reused for a path. */
export function openDatabase(file: { path: string }, store: DatabaseStore = new DatabaseStore()): DatabaseStore {
	void store.loadFile(file);
	return store;
}
