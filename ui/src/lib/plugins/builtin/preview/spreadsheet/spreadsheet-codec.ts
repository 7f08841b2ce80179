// Reading and writing spreadsheet bytes in the file's own format: CSV and TSV through papaparse,
// XLSX through exceljs (which keeps formulas, styles and other sheets when it writes), XLS and
// ODS read through @e965/xlsx and never written (its writer would drop their formatting).
// Each library loads when the first file of its kind opens.
import type { Workbook as ExcelWorkbook, Worksheet } from 'exceljs';
import { displayText, gridKey, gridToTextRows, changedCells, type CellChange, type FormulaResult, type SheetGrid, type SourceCell } from './spreadsheet-grid';
import type { FormulaResults } from './spreadsheet-recalc';
import { lowerExtension } from '../text-file/text-file-format';
import { SPREADSHEET_EXTENSIONS } from './spreadsheet-constants';
import { formattedCellText, typedCellValue, type FormatEngine } from './number-format';


export type SpreadsheetFormat = 'csv' | 'tsv' | 'xlsx' | 'xls' | 'ods';

export const READ_ONLY_MESSAGE = 'XLS and ODS files open read-only: save a copy as XLSX to edit it';

export function spreadsheetFormat(name: string): SpreadsheetFormat | null {
	const ext = lowerExtension(name);
	return (SPREADSHEET_EXTENSIONS as string[]).includes(ext) ? (ext as SpreadsheetFormat) : null;
}

/** An opened file: its sheets, read one at a time, and the bytes of the file with edits applied. */
export interface SpreadsheetBook {
	readonly format: SpreadsheetFormat;
	readonly readOnly: boolean;
	readonly sheetNames: string[];
	readSheet(name: string): (SourceCell | undefined)[][];
	/** `sheets`: each edited sheet's grid as read and as it is now. */
	write(sheets: Map<string, { baseline: SheetGrid; current: SheetGrid }>): Promise<Uint8Array>;
	/** Formats with formulas: every formula's result after the typed edits of `sheets`, by sheet. */
	recalculate?(sheets: Map<string, { baseline: SheetGrid; current: SheetGrid }>): Promise<FormulaResults>;
}

// --- CSV and TSV ---

interface DelimitedLayout {
	delimiter: string;
	newline: string;
	bom: boolean;
	trailingNewline: boolean;
}

const BOM = '\ufeff';

export async function parseDelimited(text: string, delimiter: string, limit?: number): Promise<{ rows: string[][]; layout: DelimitedLayout }> {
	const Papa = (await import('papaparse')).default;
	const bom = text.startsWith(BOM);
	const body = bom ? text.slice(1) : text;
	const parsed = Papa.parse<string[]>(body, { delimiter, preview: limit ?? 0, skipEmptyLines: false });
	const rows = parsed.data;
	const newline = parsed.meta.linebreak || '\n';
	const trailingNewline = body.endsWith('\n') || body.endsWith('\r');
	// The line end after the last row reads as one more, empty row.
	if (trailingNewline && rows.length > 0 && rows[rows.length - 1].length === 1 && rows[rows.length - 1][0] === '') rows.pop();
	return { rows, layout: { delimiter, newline, bom, trailingNewline } };
}

export async function writeDelimited(rows: string[][], layout: DelimitedLayout): Promise<string> {
	const Papa = (await import('papaparse')).default;
	const text = Papa.unparse(rows, { delimiter: layout.delimiter, newline: layout.newline, quotes: false });
	return `${layout.bom ? BOM : ''}${text}${layout.trailingNewline && rows.length > 0 ? layout.newline : ''}`;
}

async function openDelimited(format: 'csv' | 'tsv', bytes: Uint8Array): Promise<SpreadsheetBook> {
	const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
	const { rows, layout } = await parseDelimited(text, format === 'csv' ? ',' : '\t');
	const sheet = rows.map((row) => row.map((value) => ({ value, text: value })));
	return {
		format,
		readOnly: false,
		sheetNames: ['Sheet1'],
		readSheet: () => sheet,
		write: async (sheets) => {
			const edited = sheets.get('Sheet1');
			const grid = edited?.current;
			const out = grid ? gridToTextRows(grid) : rows;
			return new TextEncoder().encode(await writeDelimited(out, layout));
		}
	};
}

// --- XLSX ---

/** The value a cell shows: a formula's result, a rich text's text, a link's text. */
function plainCellValue(value: unknown): unknown {
	if (value === null || value === undefined || typeof value !== 'object' || value instanceof Date) return value;
	const v = value as Record<string, unknown>;
	if ('formula' in v || 'sharedFormula' in v) return plainCellValue(v.result);
	if (Array.isArray(v.richText)) return (v.richText as { text: string }[]).map((part) => part.text).join('');
	if ('text' in v) return plainCellValue(v.text);
	if ('error' in v) return v.error;
	return displayText(value);
}

interface FormattedCell {
	value: unknown;
	text: string;
	numFmt?: string;
}

/** How a workbook is read: its format engine and date system. */
interface WorkbookReading {
	engine: FormatEngine | null;
	date1904: boolean;
}

/** The text a cell shows: its value through its number format, else exceljs's text. */
function excelText(cell: FormattedCell, reading?: WorkbookReading, value: unknown = plainCellValue(cell.value)): string {
	if (reading?.engine) {
		const formatted = formattedCellText(reading.engine, value, cell.numFmt, reading.date1904);
		if (formatted !== null) return formatted;
	}
	if (value instanceof Date) return value.toISOString().slice(0, 10);
	try {
		return cell.text ?? displayText(value);
	} catch {
		return displayText(value);
	}
}

/** Typed text: a number stays a number in the workbook, an empty text clears the cell. */
export function workbookValue(text: string): string | number | null {
	return typedCellValue(null, text, undefined);
}

const FORMULA_TYPE = 6; // exceljs's ValueType.Formula

function readWorksheet(sheet: Worksheet, results: ReadonlyMap<string, FormulaResult> | undefined, reading: WorkbookReading): (SourceCell | undefined)[][] {
	const rows: (SourceCell | undefined)[][] = [];
	const width = sheet.columnCount;
	for (let r = 1; r <= sheet.rowCount; r++) {
		const row = sheet.getRow(r);
		const cells: (SourceCell | undefined)[] = [];
		for (let c = 1; c <= width; c++) {
			const cell = row.getCell(c);
			if (cell.type === FORMULA_TYPE && cell.formula) {
				// A result worked out after an edit on another sheet shows when this one is first read.
				const result = results?.get(gridKey(r - 1, c - 1));
				// exceljs gives a result of 0 neither a value nor a text, but keeps it as the result.
				const value = result ? result.value : plainCellValue(cell.result);
				const shown = result && reading.engine ? formattedCellText(reading.engine, value, cell.numFmt, reading.date1904) ?? result.text : null;
				const text = shown ?? (excelText(cell, reading, value) || displayText(value));
				cells.push({ value: value ?? null, text, formula: cell.formula });
				continue;
			}
			const value = plainCellValue(cell.value);
			cells.push(value === null || value === undefined ? undefined : { value, text: excelText(cell, reading, value) });
		}
		rows.push(cells);
	}
	return rows;
}

async function openXlsx(bytes: Uint8Array): Promise<SpreadsheetBook> {
	const ExcelJS = (await import('exceljs')).default;
	const workbook: ExcelWorkbook = new ExcelJS.Workbook();
	const [, XLSX] = await Promise.all([workbook.xlsx.load(bytes.slice().buffer as ArrayBuffer), sheetJs()]);
	const reading: WorkbookReading = { engine: XLSX.SSF as FormatEngine, date1904: workbook.properties?.date1904 === true };
	const sheetNames = workbook.worksheets.map((sheet) => sheet.name);
	const byName = (name: string) => {
		const sheet = workbook.getWorksheet(name);
		if (!sheet) throw new Error(`The workbook has no sheet named ${name}`);
		return sheet;
	};
	let latest: FormulaResults = new Map();
	// Typed text as the kind of value the cell's number format holds; the format stays.
	const typed = (text: string, sheet: string, change: CellChange) =>
		typedCellValue(reading.engine, text, byName(sheet).getCell(change.row + 1, change.column + 1).numFmt, reading.date1904);
	const typedEdits = (sheets: Map<string, { baseline: SheetGrid; current: SheetGrid }>) => {
		const edits = new Map<string, CellChange[]>();
		for (const [name, { baseline, current }] of sheets) edits.set(name, changedCells(baseline, current));
		return edits;
	};
	const recalculate = async (sheets: Map<string, { baseline: SheetGrid; current: SheetGrid }>) => {
		const { recalculateWorkbook } = await import('./spreadsheet-recalc');
		latest = await recalculateWorkbook(workbook, typedEdits(sheets), typed);
		return latest;
	};
	return {
		format: 'xlsx',
		readOnly: false,
		sheetNames,
		readSheet: (name) => readWorksheet(byName(name), latest.get(name), reading),
		recalculate,
		write: async (sheets) => {
			const results = await recalculate(sheets);
			// Only the changed cells are written, so formulas, styles and untouched sheets stay.
			for (const [name, changes] of typedEdits(sheets)) {
				const sheet = byName(name);
				for (const change of changes) {
					sheet.getCell(change.row + 1, change.column + 1).value = typed(change.text, name, change);
				}
			}
			for (const [name, cells] of results) {
				const sheet = byName(name);
				for (const [key, { result }] of cells) {
					if (result === undefined) continue;
					const [row, column] = key.split(',').map(Number);
					const cell = sheet.getCell(row + 1, column + 1);
					// Set on the formula itself: exceljs drops a result of 0 given through `value`.
					if (cell.type === FORMULA_TYPE) (cell as unknown as { _value: { result: unknown } })._value.result = result;
				}
			}
			// Whatever could not be worked out here, a spreadsheet program works out on opening.
			workbook.calcProperties = { ...workbook.calcProperties, fullCalcOnLoad: true };
			return new Uint8Array(await workbook.xlsx.writeBuffer());
		}
	};
}

// --- XLS and ODS, and workbook thumbnails ---

type SheetJs = typeof import('@e965/xlsx');

async function sheetJs(): Promise<SheetJs> {
	return import('@e965/xlsx');
}

function sheetJsRows(XLSX: SheetJs, sheet: import('@e965/xlsx').WorkSheet): (SourceCell | undefined)[][] {
	const values = XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, raw: true, defval: null, blankrows: true });
	const texts = XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, raw: false, defval: '', blankrows: true });
	return values.map((row, r) =>
		row.map((value, c) => (value === null || value === undefined ? undefined : { value, text: String(texts[r]?.[c] ?? displayText(value)) }))
	);
}

async function openSheetJs(format: 'xls' | 'ods', bytes: Uint8Array): Promise<SpreadsheetBook> {
	const XLSX = await sheetJs();
	const workbook = XLSX.read(bytes, { type: 'array', cellDates: true });
	return {
		format,
		readOnly: true,
		sheetNames: workbook.SheetNames.slice(),
		readSheet: (name) => {
			const sheet = workbook.Sheets[name];
			if (!sheet) throw new Error(`The workbook has no sheet named ${name}`);
			return sheetJsRows(XLSX, sheet);
		},
		write: async () => {
			throw new Error(READ_ONLY_MESSAGE);
		}
	};
}

export async function openSpreadsheet(format: SpreadsheetFormat, bytes: Uint8Array): Promise<SpreadsheetBook> {
	switch (format) {
		case 'csv':
		case 'tsv':
			return openDelimited(format, bytes);
		case 'xlsx':
			return openXlsx(bytes);
		default:
			return openSheetJs(format, bytes);
	}
}

/** The first sheet's first rows of a workbook, for a thumbnail. */
export async function workbookPreviewRows(bytes: Uint8Array, limit: number): Promise<string[][]> {
	const XLSX = await sheetJs();
	const workbook = XLSX.read(bytes, { type: 'array', sheetRows: limit, cellDates: true });
	const first = workbook.SheetNames[0];
	if (first === undefined) return [];
	return sheetJsRows(XLSX, workbook.Sheets[first]).map((row) => row.map((cell) => cell?.text ?? ''));
}
