// @vitest-environment node
import ExcelJS from 'exceljs';
import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { openSpreadsheet, workbookValue } from './spreadsheet-codec';
import { addColumn, addRow, sheetToGrid, updateCell, updateHeader, type SheetGrid } from './spreadsheet-grid';
import { SpreadsheetStore, SPREADSHEET_CONFLICT_MESSAGE, type SpreadsheetHost } from './spreadsheet-store.svelte';
import { RENAME_HEARD_WITHIN_MS } from '$lib/preview/save-across-rename';
import { delimitedThumbnailRows, thumbnailGrid } from './spreadsheet-thumbnail';

const enc = (text: string) => new TextEncoder().encode(text);
const dec = (bytes: Uint8Array) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);

async function workbookBytes(): Promise<Uint8Array> {
	const wb = new ExcelJS.Workbook();
	const first = wb.addWorksheet('Prices');
	first.addRow(['Item', 'Price', 'Twice']);
	first.addRow(['Pen', 3, null]);
	first.getCell('C2').value = { formula: 'B2*2', result: 6 };
	first.getCell('B2').font = { bold: true };
	wb.addWorksheet('Notes').addRow(['Keep me']);
	return new Uint8Array(await wb.xlsx.writeBuffer());
}

describe('sheet grids', () => {
	it('names missing header cells and pads every row to the header', () => {
		const grid = sheetToGrid([[{ value: 'A' }, { value: 'B' }, undefined], [{ value: 1, text: '1.0' }], []]);
		expect(grid.columns).toEqual(['A', 'B', 'Column 3']);
		expect(grid.data.map((r) => r.cells.map((c) => c.formatted))).toEqual([['1.0', '', ''], ['', '', '']]);
		expect(sheetToGrid([])).toEqual({ columns: [], data: [] });
	});

	it('adds rows and columns as the table grows', () => {
		let grid: SheetGrid = { columns: [], data: [] };
		grid = addRow(grid);
		expect(grid.columns).toEqual(['Column 1']);
		grid = addColumn(grid);
		grid = updateHeader(updateCell(grid, 0, 1, 'x'), 0, 'Name');
		expect(grid).toEqual({ columns: ['Name', 'Column 2'], data: [{ index: 0, cells: [{ value: null, formatted: '' }, { value: 'x', formatted: 'x' }] }] });
	});

	it.each([
		['42', 42],
		['-1.5e3', -1500],
		['007', 7],
		['', null],
		['4 apples', '4 apples'],
		['0x10', '0x10']
	])('typed %j is stored in a workbook as %j', (text, value) => expect(workbookValue(text)).toEqual(value));
});

describe('delimited files', () => {
	it.each([
		['csv', 'a,b\r\n1,"x, y"\r\n', 'a,b\r\n1,"x, y"\r\n2,\r\n'],
		['tsv', 'a\tb\n1\tx, y\n', 'a\tb\n1\tx, y\n2\t\n'],
		['csv', '\ufeffa,b\n1,2', '\ufeffa,b\n1,2\n2,']
	] as const)('a %s keeps its separator, line ends and byte-order mark', async (format, text, saved) => {
		const book = await openSpreadsheet(format, enc(text));
		const baseline = sheetToGrid(book.readSheet('Sheet1'));
		const current = updateCell(addRow(baseline), 1, 0, '2');
		expect(dec(await book.write(new Map([['Sheet1', { baseline, current }]])))).toBe(saved);
	});

	it('thumbnails read ten lines at most, and blank text gives an empty grid', async () => {
		const text = Array.from({ length: 30 }, (_, i) => `${i},b,c,d,e`).join('\n');
		const rows = await delimitedThumbnailRows(text, ',');
		expect(rows.length).toBe(10);
		expect(thumbnailGrid(rows)[9]).toEqual(['9', 'b', 'c', 'd']);
		expect(thumbnailGrid(await delimitedThumbnailRows('\n\n\n', ','))).toEqual(Array(10).fill(['', '', '', '']));
	});
});

describe('workbooks', () => {
	it('an XLSX edit changes its cell and keeps formulas, styles and the other sheets', async () => {
		const book = await openSpreadsheet('xlsx', await workbookBytes());
		expect(book.sheetNames).toEqual(['Prices', 'Notes']);
		const baseline = sheetToGrid(book.readSheet('Prices'));
		expect(baseline.data[0].cells.map((c) => c.formatted)).toEqual(['Pen', '3', '6']);
		const saved = await book.write(new Map([['Prices', { baseline, current: updateCell(baseline, 0, 1, '5') }]]));
		const back = new ExcelJS.Workbook();
		await back.xlsx.load(saved.slice().buffer as ArrayBuffer);
		const prices = back.getWorksheet('Prices')!;
		expect(prices.getCell('B2').value).toBe(5);
		expect(prices.getCell('B2').font?.bold).toBe(true);
		expect(prices.getCell('C2').formula).toBe('B2*2');
		expect(back.getWorksheet('Notes')!.getCell('A1').value).toBe('Keep me');
	});
});

/** Values of every kind a sheet shows through its number format, and a formula over the dates on another sheet. */
async function formattedBytes(): Promise<Uint8Array> {
	const wb = new ExcelJS.Workbook();
	const sheet = wb.addWorksheet('Kinds');
	const cells: [string, unknown, string][] = [
		['A1', new Date(Date.UTC(2025, 0, 1)), 'yyyy-mm-dd'],
		['A2', 0.05, '0.00%'],
		['A3', 1234.5, '"$"#,##0.00'],
		['A4', 1234567, '#,##0'],
		['A5', 3.14159, '0.00'],
		['A6', 0.5625, 'hh:mm'],
		['A7', new Date(Date.UTC(2025, 2, 4, 13, 30)), 'yyyy-mm-dd hh:mm'],
		['A8', 42, 'General']
	];
	for (const [at, value, format] of cells) {
		sheet.getCell(at).value = value as ExcelJS.CellValue;
		sheet.getCell(at).numFmt = format;
	}
	const days = wb.addWorksheet('Days');
	days.getCell('A1').value = { formula: 'Kinds!A7+1', result: new Date(Date.UTC(2025, 2, 5, 13, 30)) };
	days.getCell('A1').numFmt = 'yyyy-mm-dd';
	return new Uint8Array(await wb.xlsx.writeBuffer());
}

describe('number formats', () => {
	it('each kind of value reads as its format shows it', async () => {
		const book = await openSpreadsheet('xlsx', await formattedBytes());
		const texts = book.readSheet('Kinds').map((row) => row[0]?.text);
		expect(texts).toEqual(['2025-01-01', '5.00%', '$1,234.50', '1,234,567', '3.14', '13:30', '2025-03-04 13:30', '42']);
		expect(book.readSheet('Days')[0][0]?.text).toBe('2025-03-05');
	});

	it('a typed value is stored as the kind its cell holds, the format kept, and a formula over it works', async () => {
		const book = await openSpreadsheet('xlsx', await formattedBytes());
		const baseline = sheetToGrid(book.readSheet('Kinds'));
		// The grid's first row is its header: A2 is data row 0, A3 row 1, and so on.
		let current = updateCell(baseline, 0, 0, '6%');
		current = updateCell(current, 1, 0, '$2,000.25');
		current = updateCell(current, 5, 0, '2025-02-10 08:15');
		current = updateCell(current, 4, 0, '07:45');
		const edits = new Map([['Kinds', { baseline, current }]]);
		const saved = await book.write(edits);
		const xml = strFromU8(unzipSync(saved)['xl/worksheets/sheet1.xml']);
		const cell = (at: string) => new RegExp(`<c r="${at}"[^>]*>.*?</c>`).exec(xml)?.[0] ?? '';
		for (const at of ['A2', 'A3', 'A6', 'A7']) expect(cell(at)).not.toContain('t="s"');
		expect(cell('A2')).toContain('<v>0.06</v>');
		expect(cell('A3')).toContain('<v>2000.25</v>');
		expect(cell('A7')).toMatch(/<v>45698\.34375<\/v>/);
		const back = await openSpreadsheet('xlsx', saved);
		expect(back.readSheet('Kinds').map((row) => row[0]?.text)).toEqual([
			'2025-01-01',
			'6.00%',
			'$2,000.25',
			'1,234,567',
			'3.14',
			'07:45',
			'2025-02-10 08:15',
			'42'
		]);
	});

	it('a date typed into a date cell is saved as its serial and a formula over it reads the new day', async () => {
		const book = await openSpreadsheet('xlsx', await formattedBytes());
		const sheet = sheetToGrid(book.readSheet('Kinds'));
		// A1 is the grid's header; a date typed into a data cell of a date format: the datetime cell A7.
		const edits = new Map([['Kinds', { baseline: sheet, current: updateCell(sheet, 5, 0, '2026-12-30') }]]);
		await book.recalculate!(edits);
		expect(book.readSheet('Days')[0][0]?.text).toBe('2026-12-31');
		const saved = await book.write(edits);
		const xml = strFromU8(unzipSync(saved)['xl/worksheets/sheet1.xml']);
		expect(/<c r="A7"[^>]*>.*?<\/c>/.exec(xml)?.[0]).toMatch(/<v>46386<\/v>/);
	});

	it.each([
		['6%', 0.06],
		['$1,234.50', 1234.5],
		['(12)', -12],
		['-€5', -5],
		['1,234', 1234],
		['1,23', '1,23'],
		['42', 42],
		['2025-01-01', '2025-01-01']
	])('typed %j in a General cell is stored as %j', (text, value) => expect(workbookValue(text)).toEqual(value));
});

/** A budget whose formulas depend on B2 directly, through another formula, on another sheet, or not at all. */
async function budgetBytes(): Promise<Uint8Array> {
	const wb = new ExcelJS.Workbook();
	const budget = wb.addWorksheet('Budget');
	budget.addRow(['Item', 'Amount']);
	budget.addRow(['Rent', 1200]);
	budget.addRow(['Food', 350]);
	const formulas: [string, string, unknown][] = [
		['Total', 'SUM(B2:B3)', 1550],
		['Twice', 'B4*2', 3100],
		['Guarded', 'IFERROR(B2*2,0)', 2400],
		['Left', 'B2-1300', -100],
		['Unknown', 'NOSUCHFUNCTION(B2)', 7],
		// Saved with a result of its own; nothing edited touches it.
		['Fixed', '10*2', 99]
	];
	for (const [item, formula, result] of formulas) budget.addRow([item, { formula, result }]);
	const summary = wb.addWorksheet('Summary');
	summary.addRow(['Total']);
	summary.getCell('A2').value = { formula: 'Budget!B4', result: 1550 };
	return new Uint8Array(await wb.xlsx.writeBuffer());
}

const amounts = (store: SpreadsheetStore) => store.data.map((row) => [row.cells[1].formatted, !!row.cells[1].stale]);

function storeHost(bytes: Uint8Array, overrides: Partial<SpreadsheetHost> = {}) {
	return {
		readBytes: vi.fn(async () => ({ content: bytes, revision: 'r1' })),
		writeBytes: vi.fn(async () => ({ status: 'saved' as const, revision: 'r2' })),
		confirmWorkbookRewrite: vi.fn(async () => true),
		emitSaved: vi.fn(),
		...overrides
	};
}

describe('the spreadsheet store', () => {
	it('viewing another sheet leaves a workbook clean; an edit there makes it dirty', async () => {
		const store = new SpreadsheetStore(storeHost(await workbookBytes()));
		await store.loadFile({ path: '/b.xlsx', name: 'b.xlsx' });
		expect([store.showSheetTabs, store.activeSheetName]).toEqual([true, 'Prices']);
		store.selectSheet('Notes');
		store.selectSheet('Prices');
		expect(store.isDirty).toBe(false);
		store.selectSheet('Notes');
		store.updateHeader(0, 'Kept');
		store.selectSheet('Prices');
		expect(store.isDirty).toBe(true);
	});

	it('a conflicting save keeps every edit and names the cause; a declined rewrite writes nothing', async () => {
		const host = storeHost(await workbookBytes(), {
			writeBytes: vi.fn().mockResolvedValueOnce({ status: 'conflict', actual_revision: 'other' }).mockResolvedValue({ status: 'saved', revision: 'r2' }),
			confirmWorkbookRewrite: vi.fn().mockResolvedValueOnce(false).mockResolvedValue(true)
		});
		const store = new SpreadsheetStore(host);
		await store.loadFile({ path: '/b.xlsx', name: 'b.xlsx' });
		store.updateCell(0, 1, '9');
		await store.saveFile();
		expect(host.writeBytes).not.toHaveBeenCalled();
		await store.saveFile();
		expect(host.writeBytes).toHaveBeenCalledWith('/b.xlsx', expect.any(Uint8Array), { expectedRevision: 'r1', overwrite: false });
		expect([store.conflict, store.error, store.isDirty, store.data[0].cells[1].formatted]).toEqual([true, SPREADSHEET_CONFLICT_MESSAGE, true, '9']);
		await store.overwrite();
		expect(host.writeBytes).toHaveBeenLastCalledWith('/b.xlsx', expect.any(Uint8Array), { expectedRevision: 'r1', overwrite: true });
		expect([store.conflict, store.error, store.isDirty]).toEqual([false, null, false]);
		// The warning is asked once per file.
		expect(host.confirmWorkbookRewrite).toHaveBeenCalledTimes(2);
		expect(host.emitSaved).toHaveBeenCalledWith('/b.xlsx');
	});

	// Between another program's rename and the window hearing it, the old name holds nothing.
	it.each([
		{ name: 'a save under the old name, the rename heard after it,', inFlight: false },
		{ name: 'a save in flight while the rename is heard', inFlight: true }
	])('$name is written under the new name', async ({ inFlight }) => {
		const bytes = await workbookBytes();
		let where = '/d/b.xlsx';
		let store!: SpreadsheetStore;
		const host = storeHost(bytes, {
			readBytes: vi.fn(async () => ({ content: bytes, revision: 'r1' })),
			writeBytes: vi.fn(async (path: string) => {
				if (inFlight && path === '/d/b.xlsx') {
					where = '/d/c.xlsx';
					store.relocate('/d/b.xlsx', '/d/c.xlsx');
				}
				return path === where ? { status: 'saved' as const, revision: 'r2' } : { status: 'conflict' as const, actual_revision: null };
			})
		});
		store = new SpreadsheetStore(host);
		await store.loadFile({ path: '/d/b.xlsx', name: 'b.xlsx' });
		store.updateCell(0, 1, '9');
		if (!inFlight) {
			where = '/d/c.xlsx';
			// Heard only once the save stopped waiting for it: the conflict is checked again.
			vi.useFakeTimers();
			const saving = store.saveFile();
			await vi.waitFor(() => expect(host.writeBytes).toHaveBeenCalledTimes(1));
			await vi.advanceTimersByTimeAsync(RENAME_HEARD_WITHIN_MS);
			vi.useRealTimers();
			await saving;
		} else await store.saveFile();
		if (!inFlight) {
			expect(store.conflict).toBe(true);
			store.relocate('/d/b.xlsx', '/d/c.xlsx');
			await vi.waitFor(() => expect(store.conflict).toBe(false));
			await store.saveFile();
		}
		expect(vi.mocked(host.writeBytes).mock.calls.map((c) => c[0])).toEqual(['/d/b.xlsx', '/d/c.xlsx']);
		expect([store.conflict, store.error, store.isDirty]).toEqual([false, null, false]);
	});

	it('an edit recalculates the formulas that depend on it, on screen and in the saved file', async () => {
		const host = storeHost(await budgetBytes());
		const store = new SpreadsheetStore(host);
		await store.loadFile({ path: '/budget.xlsx', name: 'budget.xlsx' });
		store.updateCell(0, 1, '1300');
		await store.recalculate();
		expect(amounts(store)).toEqual([
			['1300', false],
			['350', false],
			['1650', false],
			['3300', false],
			['2600', false],
			['0', false],
			['7', true],
			['99', false]
		]);
		// Another sheet shows the new total when it is first read.
		store.selectSheet('Summary');
		expect(store.data[0].cells[0].formatted).toBe('1650');
		store.selectSheet('Budget');

		await store.saveFile();
		const saved = vi.mocked(host.writeBytes).mock.calls[0][1];
		const files = unzipSync(saved);
		expect(strFromU8(files['xl/workbook.xml'])).toMatch(/<calcPr[^>]*fullCalcOnLoad="1"/);
		const sheetXml = strFromU8(files['xl/worksheets/sheet1.xml']);
		expect(sheetXml).toMatch(/<c r="B4"[^>]*><f>SUM\(B2:B3\)<\/f><v>1650<\/v><\/c>/);
		expect(sheetXml).toMatch(/<c r="B7"[^>]*><f>B2-1300<\/f><v>0<\/v><\/c>/);
		const back = new ExcelJS.Workbook();
		await back.xlsx.load(saved.slice().buffer as ArrayBuffer);
		expect(back.getWorksheet('Summary')!.getCell('A2').value).toEqual({ formula: 'Budget!B4', result: 1650 });
		expect(store.isDirty).toBe(false);
		// Opened again, the saved results show, a result of 0 as 0.
		const reopened = new SpreadsheetStore(storeHost(saved));
		await reopened.loadFile({ path: '/budget.xlsx', name: 'budget.xlsx' });
		expect(amounts(reopened).slice(2, 6).map(([text]) => text)).toEqual(['1650', '3300', '2600', '0']);

		// A value typed over a formula is what depends on it reads; typing the old amount back restores the sums.
		store.updateCell(2, 1, '5000');
		store.updateCell(0, 1, '1200');
		await store.recalculate();
		expect(amounts(store).slice(0, 5)).toEqual([
			['1200', false],
			['350', false],
			['5000', false],
			['10000', false],
			['2400', false]
		]);
	});

	it('typing recalculates once the keys pause', async () => {
		const store = new SpreadsheetStore(storeHost(await budgetBytes()));
		await store.loadFile({ path: '/budget.xlsx', name: 'budget.xlsx' });
		vi.useFakeTimers();
		try {
			for (const text of ['1', '13', '130', '1300']) {
				store.updateCell(0, 1, text);
				await vi.advanceTimersByTimeAsync(50);
			}
			expect(store.data[2].cells[1].formatted).toBe('1550');
			await vi.advanceTimersByTimeAsync(150);
			await vi.waitFor(() => expect(store.data[2].cells[1].formatted).toBe('1650'));
		} finally {
			vi.useRealTimers();
		}
	});

	it('a file that cannot be parsed shows its message', async () => {
		const store = new SpreadsheetStore(storeHost(enc('not a zip')));
		await store.loadFile({ path: '/x.xlsx', name: 'x.xlsx' });
		expect(store.error).toBeTruthy();
		expect(store.hasGrid).toBe(false);
	});
});
