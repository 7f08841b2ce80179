// A sheet as the preview edits it: a header row of column names and rows of cells, each with
// its value and display text.

export interface SpreadsheetCell {
	value: unknown;
	formatted: string;
}

export interface SpreadsheetRow {
	index: number;
	cells: SpreadsheetCell[];
}

export interface SheetGrid {
	columns: string[];
	data: SpreadsheetRow[];
}

/** A cell as the reader gives it: its value and, when the format says so, its display text. */
export interface SourceCell {
	value: unknown;
	text?: string;
}

export const EMPTY_CELL: SpreadsheetCell = Object.freeze({ value: null, formatted: '' }) as SpreadsheetCell;

export function displayText(value: unknown): string {
	if (value === null || value === undefined) return '';
	if (value instanceof Date) return Number.isNaN(value.getTime()) ? '' : value.toISOString();
	return String(value);
}

const cellOf = (source: SourceCell | undefined): SpreadsheetCell =>
	source === undefined || source.value === null || source.value === undefined
		? { value: null, formatted: source?.text ?? '' }
		: { value: source.value, formatted: source.text ?? displayText(source.value) };

/**
 * The first row names the columns ("Column N" for a missing or empty name); every further row has
 * exactly that many cells, missing ones empty.
 */
export function sheetToGrid(rows: (SourceCell | undefined)[][]): SheetGrid {
	if (rows.length === 0) return { columns: [], data: [] };
	const header = rows[0];
	const columns = Array.from({ length: header.length }, (_, i) => {
		const name = header[i] ? (header[i]!.text ?? displayText(header[i]!.value)) : '';
		return name === '' ? `Column ${i + 1}` : name;
	});
	const data = rows.slice(1).map((row, index) => ({
		index,
		cells: columns.map((_, c) => cellOf(row[c]))
	}));
	return { columns, data };
}

/** Column names and display texts: what "unchanged" is measured by. */
export function gridSnapshot(grid: SheetGrid): string {
	return JSON.stringify([grid.columns, grid.data.map((row) => row.cells.map((cell) => cell.formatted))]);
}

export function updateCell(grid: SheetGrid, rowIndex: number, column: number, text: string): SheetGrid {
	const at = grid.data.findIndex((row) => row.index === rowIndex);
	if (at < 0 || column < 0 || column >= grid.columns.length) return grid;
	const row = grid.data[at];
	if (row.cells[column].formatted === text && row.cells[column].value === text) return grid;
	const cells = row.cells.slice();
	cells[column] = { value: text, formatted: text };
	const data = grid.data.slice();
	data[at] = { index: row.index, cells };
	return { columns: grid.columns, data };
}

export function updateHeader(grid: SheetGrid, column: number, text: string): SheetGrid {
	if (column < 0 || column >= grid.columns.length || grid.columns[column] === text) return grid;
	const columns = grid.columns.slice();
	columns[column] = text;
	return { columns, data: grid.data };
}

/** One empty cell per column; with no columns, "Column 1" is made first. */
export function addRow(grid: SheetGrid): SheetGrid {
	const columns = grid.columns.length === 0 ? ['Column 1'] : grid.columns;
	const data = grid.columns.length === 0 ? grid.data.map((row) => ({ index: row.index, cells: [{ ...EMPTY_CELL }] })) : grid.data;
	const next = data.length === 0 ? 0 : Math.max(...data.map((row) => row.index)) + 1;
	return { columns, data: [...data, { index: next, cells: columns.map(() => ({ ...EMPTY_CELL })) }] };
}

export function addColumn(grid: SheetGrid): SheetGrid {
	const columns = [...grid.columns, `Column ${grid.columns.length + 1}`];
	return { columns, data: grid.data.map((row) => ({ index: row.index, cells: [...row.cells, { ...EMPTY_CELL }] })) };
}

/** The header row, then each row's display texts: what delimited text is written from. */
export const gridToTextRows = (grid: SheetGrid): string[][] => [grid.columns, ...grid.data.map((row) => row.cells.map((cell) => cell.formatted))];

export interface CellChange {
	/** From 0; row 0 is the header. */
	row: number;
	column: number;
	text: string;
}

/** The cells whose text differs from the sheet as read, header included; new rows and columns count. */
export function changedCells(baseline: SheetGrid, current: SheetGrid): CellChange[] {
	const changes: CellChange[] = [];
	current.columns.forEach((name, c) => {
		if (baseline.columns[c] !== name) changes.push({ row: 0, column: c, text: name });
	});
	current.data.forEach((row, r) => {
		const before = baseline.data[r];
		row.cells.forEach((cell, c) => {
			const was = before?.cells[c]?.formatted ?? '';
			if (cell.formatted !== was) changes.push({ row: r + 1, column: c, text: cell.formatted });
		});
	});
	return changes;
}
