import { describe, expect, it } from 'vitest';
import { DatabaseStore, databaseCanGoNext, databaseCellText, databaseRangeText, type DatabasePage } from './database-store.svelte';

type Call = { name: string; args: Record<string, unknown>; resolve: (value: unknown) => void; reject: (error: unknown) => void };

/** A store whose core answers only when the test says so. */
function deferredStore() {
	const calls: Call[] = [];
	const store = new DatabaseStore(
		<T>(name: string, args: Record<string, unknown>) =>
			new Promise<T>((resolve, reject) => calls.push({ name, args, resolve: resolve as (v: unknown) => void, reject }))
	);
	return { store, calls };
}
const flush = () => new Promise((r) => setTimeout(r, 0));
const page = (rows: unknown[][], totalCount: number | null, offset = 0): DatabasePage => ({
	columns: ['id', 'name'],
	rows: rows as DatabasePage['rows'],
	totalCount,
	offset,
	limit: 100
});
const rowsOf = (n: number, from = 0) => Array.from({ length: n }, (_, i) => [from + i + 1, `row ${from + i + 1}`]);

describe('the database store', () => {
	it('opens the first table and pages to the end of a 250-row table', async () => {
		const { store, calls } = deferredStore();
		void store.loadFile({ path: '/d.db' });
		calls[0].resolve({ path: '/d.db', tables: [{ name: 'people', rowCount: 250, columns: [], error: null }] });
		await flush();
		expect(calls[1]).toMatchObject({ name: 'sqlite_preview_query_table_cmd', args: { path: '/d.db', table: 'people', limit: 100, offset: 0 } });
		calls[1].resolve(page(rowsOf(100), 250));
		await flush();
		expect(store.rows[0]).toEqual({ id: 1, name: 'row 1' });
		expect(databaseRangeText(store.offset, store.rows.length, store.totalRowCount)).toBe('1–100 of 250');
		void store.nextPage();
		calls[2].resolve(page(rowsOf(100, 100), 250, 100));
		await flush();
		void store.nextPage();
		calls[3].resolve(page(rowsOf(50, 200), 250, 200));
		await flush();
		expect(databaseRangeText(store.offset, store.rows.length, store.totalRowCount)).toBe('201–250 of 250');
		expect(databaseCanGoNext(store.offset, store.pageSize, store.rows.length, store.totalRowCount)).toBe(false);
		await store.nextPage();
		expect(calls).toHaveLength(4);
		void store.prevPage();
		expect(calls[4].args.offset).toBe(100);
	});

	it('drops the late answer of a table the person has left', async () => {
		const { store, calls } = deferredStore();
		void store.loadFile({ path: '/d.db' });
		calls[0].resolve({ path: '/d.db', tables: ['a', 'b'].map((name) => ({ name, rowCount: 1, columns: [], error: null })) });
		await flush();
		void store.selectTable('b');
		calls[2].resolve({ ...page([[2, 'from b']], 1), columns: ['id', 'name'] });
		await flush();
		calls[1].resolve(page([[1, 'from a']], 1));
		await flush();
		expect(store.selectedTableName).toBe('b');
		expect(store.rows).toEqual([{ id: 2, name: 'from b' }]);
		expect(store.isLoadingRows).toBe(false);
	});

	it.each([
		['a string failure', 'file is not a database', 'file is not a database'],
		['an error', new Error('unable to open'), 'unable to open'],
		['anything else', 42, 'Failed to open database']
	])('keeps %s of the table list as its error', async (_what, failure, text) => {
		const { store, calls } = deferredStore();
		const loading = store.loadFile({ path: '/bad.db' });
		calls[0].reject(failure);
		await loading;
		expect(store.error).toBe(text);
		expect(store.isLoading).toBe(false);
	});

	it('a failed page empties the grid and keeps the tables', async () => {
		const { store, calls } = deferredStore();
		void store.loadFile({ path: '/d.db' });
		calls[0].resolve({ path: '/d.db', tables: [{ name: 't', rowCount: null, columns: [], error: null }] });
		await flush();
		calls[1].reject({});
		await flush();
		expect(store.error).toBe('Failed to query table');
		expect(store.tables).toHaveLength(1);
	});

});

describe('database paging and cells', () => {
	it.each([
		[0, 100, 100, null, true],
		[0, 100, 40, null, false],
		[100, 100, 100, 250, true],
		[200, 100, 50, 250, false]
	])('offset %d, page %d, %d shown, total %s: next is %s', (offset, size, shown, total, next) => {
		expect(databaseCanGoNext(offset, size, shown, total)).toBe(next);
	});

	it('writes the range without a total and for an empty page', () => {
		expect(databaseRangeText(100, 100, null)).toBe('101–200');
		expect(databaseRangeText(0, 0, 0)).toBe('0–0 of 0');
	});

	it.each([
		[null, 'NULL'],
		[undefined, 'NULL'],
		[{ __blob__: 16 }, '[BLOB · 16 bytes]'],
		[3.5, '3.5'],
		[true, 'true'],
		['text', 'text'],
		[{ x: 1 }, '{"x":1}']
	])('cell %o reads %s', (value, text) => {
		expect(databaseCellText(value)).toBe(text);
	});
});
