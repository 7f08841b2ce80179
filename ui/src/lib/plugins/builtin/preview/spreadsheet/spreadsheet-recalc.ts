// Working a workbook's formulas out again after edits, with xlsx-calc and formulajs's functions
// (both loaded on the first edit). Only formulas that depend on an edited cell take a new value;
// the rest keep the result the workbook was saved with.
import type { Cell, Workbook } from 'exceljs';
import { gridKey, type CellChange, type FormulaResult } from './spreadsheet-grid';

/** Every formula cell's result, by sheet name and then `gridKey`. */
export type FormulaResults = Map<string, Map<string, FormulaResult>>;

type Calc = ((book: CalcBook, options: { continue_after_error: boolean; log_error: boolean }) => void) & {
	import_functions(functions: unknown): void;
};
interface CalcCell {
	v?: unknown;
	t?: string;
	w?: string;
	f?: string;
}
interface CalcBook {
	Sheets: Record<string, Record<string, CalcCell>>;
}

let calculator: Promise<Calc> | null = null;

function loadCalculator(): Promise<Calc> {
	calculator ??= Promise.all([import('xlsx-calc'), import('@formulajs/formulajs')]).then(([calc, functions]) => {
		const run = ((calc as { default?: Calc }).default ?? calc) as Calc;
		run.import_functions(functions);
		return run;
	});
	return calculator;
}

const FORMULA = 6; // exceljs's ValueType.Formula
const MERGE = 1; // exceljs's ValueType.Merge
const EXCEL_EPOCH = Date.UTC(1899, 11, 30);

function columnName(column: number): string {
	let name = '';
	for (let n = column + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
	return name;
}
const address = (row: number, column: number) => `${columnName(column)}${row + 1}`;

/** A cell value as the calculator reads it: dates as serial numbers, errors as error cells. */
function calcCell(value: unknown): CalcCell | null {
	if (value === null || value === undefined || value === '') return null;
	if (value instanceof Date) return { v: (value.getTime() - EXCEL_EPOCH) / 86_400_000, t: 'n' };
	if (typeof value === 'number') return { v: value, t: 'n' };
	if (typeof value === 'boolean') return { v: value, t: 'b' };
	if (typeof value === 'string') return { v: value, t: 's' };
	const v = value as Record<string, unknown>;
	if (typeof v.error === 'string') return { v: 0, t: 'e', w: v.error };
	if (Array.isArray(v.richText)) return calcCell((v.richText as { text: string }[]).map((part) => part.text).join(''));
	if ('text' in v) return calcCell(v.text);
	if ('result' in v) return calcCell(v.result);
	return null;
}

interface FormulaCell {
	sheet: string;
	row: number;
	column: number;
	formula: string;
	stored: unknown;
	text: string;
}

/** Raised by a cell the calculator may not read in the run that finds what depends on edits. */
const EDITED = new Error('edited');

/**
 * One run's book. A formula cell reads as failed until the calculator gives it a value, so what
 * reads a formula it could not work out fails too. With `probe`, every edited cell fails when read:
 * a formula that still works out does not depend on an edit.
 */
function calcBook(formulas: FormulaCell[], values: Map<string, Map<string, unknown>>, edits: Map<string, Map<string, unknown>>, probe: boolean) {
	const book: CalcBook = { Sheets: {} };
	const worked = new Map<CalcCell, { value: unknown }>();
	for (const [sheet, cells] of values) {
		const target: Record<string, CalcCell> = (book.Sheets[sheet] = {});
		for (const [at, value] of cells) {
			const cell = calcCell(value);
			if (cell) target[at] = cell;
		}
	}
	for (const f of formulas) {
		const at = address(f.row, f.column);
		const cell: CalcCell = { f: f.formula };
		let value: unknown;
		Object.defineProperty(cell, 'v', {
			enumerable: true,
			get() {
				if (!worked.has(cell)) throw new Error('not worked out');
				return value;
			},
			set(next) {
				value = next;
				worked.set(cell, { value: next });
			}
		});
		(book.Sheets[f.sheet] ??= {})[at] = cell;
	}
	for (const [sheet, cells] of edits) {
		const target = (book.Sheets[sheet] ??= {});
		for (const [at, value] of cells) {
			if (probe) {
				target[at] = Object.defineProperty({} as CalcCell, 'v', {
					enumerable: true,
					get() {
						throw EDITED;
					}
				});
			} else {
				const cell = calcCell(value);
				if (cell) target[at] = cell;
				else delete target[at];
			}
		}
	}
	const outcome = (f: FormulaCell) => {
		const cell = book.Sheets[f.sheet]?.[address(f.row, f.column)];
		const run = cell && worked.get(cell);
		if (!cell || !run) return null;
		return cell.t === 'e' ? { error: cell.w ?? '#VALUE!' } : { value: run.value };
	};
	return { book, outcome };
}

/** A saved result as the grid holds it: an error as its text. */
function savedValue(stored: unknown): unknown {
	if (stored === null || stored === undefined || typeof stored !== 'object' || stored instanceof Date) return stored ?? null;
	const error = (stored as { error?: unknown }).error;
	return typeof error === 'string' ? error : null;
}

const same = (a: { value?: unknown; error?: string }, b: { value?: unknown; error?: string }) => a.error === b.error && Object.is(a.value, b.value);

function resultText(outcome: { value?: unknown; error?: string }): string {
	if (outcome.error !== undefined) return outcome.error;
	const { value } = outcome;
	return value === null || value === undefined ? '' : String(value);
}

/**
 * Every formula of the workbook after `edits` (per sheet, the typed cells in grid positions):
 * worked out again when it depends on one of them, else as saved; stale when it cannot be worked
 * out here.
 */
export async function recalculateWorkbook(workbook: Workbook, edits: Map<string, readonly CellChange[]>, typedValue: (text: string, sheet: string, change: CellChange) => unknown): Promise<FormulaResults> {
	const formulas: FormulaCell[] = [];
	const values = new Map<string, Map<string, unknown>>();
	for (const sheet of workbook.worksheets) {
		const cells = new Map<string, unknown>();
		values.set(sheet.name, cells);
		sheet.eachRow({ includeEmpty: false }, (row) =>
			row.eachCell({ includeEmpty: false }, (cell: Cell) => {
				if (cell.type === MERGE) return;
				const at = { row: Number(cell.row) - 1, column: Number(cell.col) - 1 };
				if (cell.type === FORMULA && cell.formula) {
					const stored = cell.result;
					formulas.push({ sheet: sheet.name, ...at, formula: cell.formula, stored, text: cell.text ?? '' });
				} else cells.set(address(at.row, at.column), cell.value);
			})
		);
	}
	const typed = new Map<string, Map<string, unknown>>();
	for (const [sheet, changes] of edits) {
		if (changes.length === 0) continue;
		typed.set(sheet, new Map(changes.map((c) => [address(c.row, c.column), typedValue(c.text, sheet, c)])));
	}
	const results: FormulaResults = new Map();
	const keep = (f: FormulaCell, stale: boolean): FormulaResult => {
		const value = savedValue(f.stored);
		// exceljs gives a result of 0 no text.
		return { value, text: f.text || resultText({ value }), stale };
	};
	const put = (f: FormulaCell, result: FormulaResult) => {
		let sheet = results.get(f.sheet);
		if (!sheet) results.set(f.sheet, (sheet = new Map()));
		sheet.set(gridKey(f.row, f.column), result);
	};
	const live = formulas.filter((f) => !typed.get(f.sheet)?.has(address(f.row, f.column)));
	if (typed.size === 0 || live.length === 0) {
		for (const f of live) put(f, keep(f, false));
		return results;
	}
	const calc = await loadCalculator();
	const edited = calcBook(live, values, typed, false);
	const probe = calcBook(live, values, typed, true);
	// The calculator logs each error cell it reads; those are results here, not faults.
	const log = console.log;
	console.log = () => {};
	try {
		calc(edited.book, { continue_after_error: true, log_error: false });
		calc(probe.book, { continue_after_error: true, log_error: false });
	} finally {
		console.log = log;
	}
	for (const f of live) {
		const now = edited.outcome(f);
		const without = probe.outcome(f);
		if (!now) put(f, keep(f, true));
		else if (without && same(now, without)) put(f, keep(f, false));
		else {
			const result = now.error !== undefined ? { error: now.error } : now.value;
			put(f, { value: now.error ?? now.value, text: resultText(now), stale: false, result });
		}
	}
	return results;
}
