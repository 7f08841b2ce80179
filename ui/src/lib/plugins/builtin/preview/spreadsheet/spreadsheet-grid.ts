// A sheet as the preview edits it: a header row of column names and rows of cells, each with
// its value and display text.

export interface SpreadsheetCell {
	value: unknown;
	formatted: string;
	/** A workbook cell's formula, kept until something is typed over it. */
	formula?: string;
	/** The formula's result may be out of date: it could not be worked out after an edit. */
	stale?: boolean;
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
	formula?: string;
}

export const EMPTY_CELL: SpreadsheetCell = Object.freeze({ value: null, formatted: '' }) as SpreadsheetCell;

export function displayText(value: unknown): string {
	if (value === null || value === undefined) return '';
	if (value instanceof Date) return Number.isNaN(value.getTime()) ? '' : value.toISOString();
	return String(value);
}

function cellOf(source: SourceCell | undefined): SpreadsheetCell {
	const cell =
		source === undefined || source.value === null || source.value === undefined
			? { value: null, formatted: source?.text ?? '' }
			: { value: source.value, formatted: source.text ?? displayText(source.value) };
	return source?.formula === undefined ? cell : { ...cell, formula: source.formula };
}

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

/**
 * The cells whose text differs from the sheet as read, header included; new rows and columns count.
 * A cell that still holds its formula was not typed in: a new result of it is no edit.
 */
export function changedCells(baseline: SheetGrid, current: SheetGrid): CellChange[] {
	const changes: CellChange[] = [];
	current.columns.forEach((name, c) => {
		if (baseline.columns[c] !== name) changes.push({ row: 0, column: c, text: name });
	});
	current.data.forEach((row, r) => {
		const before = baseline.data[r];
		row.cells.forEach((cell, c) => {
			const was = before?.cells[c]?.formatted ?? '';
			if (cell.formula === undefined && cell.formatted !== was) changes.push({ row: r + 1, column: c, text: cell.formatted });
		});
	});
	return changes;
}

/** What a formula cell shows: its value and text, and whether it may be out of date. */
export interface FormulaResult {
	value: unknown;
	text: string;
	/** The formula depends on an edit, or may, and could not be worked out here. */
	stale: boolean;
	/** A value to store as the cell's result; absent when the saved one stays. */
	result?: unknown;
}

/** A grid position as a key: row 0 is the sheet's first row (the header). */
export const gridKey = (row: number, column: number) => `${row},${column}`;

/** The grid with its formula cells showing `results`; cells typed over are left as typed. */
export function withFormulaResults(grid: SheetGrid, results: ReadonlyMap<string, FormulaResult> | undefined): SheetGrid {
	if (!results || results.size === 0) return grid;
	let changed = false;
	const data = grid.data.map((row, r) => {
		let cells: SpreadsheetCell[] | null = null;
		row.cells.forEach((cell, c) => {
			const result = cell.formula === undefined ? undefined : results.get(gridKey(r + 1, c));
			if (!result || (cell.formatted === result.text && Object.is(cell.value, result.value) && !!cell.stale === result.stale)) return;
			cells ??= row.cells.slice();
			cells[c] = { value: result.value, formatted: result.text, formula: cell.formula, ...(result.stale ? { stale: true } : {}) };
		});
		if (!cells) return row;
		changed = true;
		return { index: row.index, cells };
	});
	return changed ? { columns: grid.columns, data } : grid;
}
