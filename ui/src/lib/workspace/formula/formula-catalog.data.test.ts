// @vitest-environment node
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import {
	FORMULA_CATALOG,
	FORMULA_FUNCTIONS,
	FORMULA_OPERATORS,
	findFormulaFunction,
	formulaFunction,
	searchFormulaCatalog
} from './formula-catalog.data';
import { parseFormula } from './formula-parser.logic';
import type { FormulaPropertyInput } from './formula-types';

/** The core's table of names and bounds, read from its source so the two cannot drift apart. */
function coreTable(): Map<string, [number, number | undefined]> {
	const file = path.resolve(import.meta.dirname, '../../../../../src/formula/engine/builtins.cpp');
	const text = readFileSync(file, 'utf8');
	const table = new Map<string, [number, number | undefined]>();
	for (const m of text.matchAll(/\{"(\w+)", (\d+), (\d+|kNoMax)\}/g)) {
		table.set(m[1], [Number(m[2]), m[3] === 'kNoMax' ? undefined : Number(m[3])]);
	}
	return table;
}

const WORKSPACE: FormulaPropertyInput[] = [
	{ id: 'price', name: 'price', displayName: 'Price', type: 'number' },
	{ id: 'title', name: 'title', displayName: 'Title', type: 'text' },
	{ id: 'tags', name: 'tags', displayName: 'Tags', type: 'tags' },
	{ id: 'due', name: 'due', displayName: 'Due', type: 'date' }
];

describe('the function catalogue', () => {
	it('names exactly the core functions with the core bounds', () => {
		const core = coreTable();
		expect(core.size).toBe(78);
		expect(FORMULA_FUNCTIONS.map((f) => f.name).sort()).toEqual([...core.keys()].sort());
		for (const f of FORMULA_FUNCTIONS) expect([f.minArguments, f.maxArguments], f.name).toEqual(core.get(f.name));
		for (const alias of FORMULA_FUNCTIONS.flatMap((f) => f.aliases ?? [])) expect(core.has(alias)).toBe(false);
	});

	it('holds the operators after the functions', () => {
		expect(FORMULA_OPERATORS.map((o) => o.name)).toEqual([
			'add', 'subtract', 'multiply', 'divide', 'modulo', 'power', 'comparison', 'and', 'or', 'not', 'conditional'
		]);
		expect(FORMULA_CATALOG).toEqual([...FORMULA_FUNCTIONS, ...FORMULA_OPERATORS]);
	});

	it('derives bounds and syntax from the parameters unless stated', () => {
		const ifs = findFormulaFunction('ifs')!;
		expect([ifs.minArguments, ifs.maxArguments, ifs.syntax]).toEqual([3, undefined, 'ifs(condition, value, ..., fallback)']);
		expect(findFormulaFunction('lets')!.syntax).toBe('lets(name, value, ..., expression)');
		expect(findFormulaFunction('substring')!.syntax).toBe('substring(text, start, end?)');
		expect(findFormulaFunction('style')!.syntax).toBe('style(text, style, ...)');
		const built = formulaFunction({
			name: 'x',
			category: 'logic',
			description: 'd',
			parameters: [{ name: 'a', type: 'any', optional: true, repeating: false }],
			returnType: 'any',
			examples: ['x()']
		});
		expect([built.minArguments, built.maxArguments, built.method]).toEqual([0, 1, true]);
		expect('maxArguments' in findFormulaFunction('sum')!).toBe(false);
	});

	it('keeps one to three examples per entry, each parsing and type-checking in a workspace', () => {
		for (const entry of FORMULA_CATALOG) {
			expect(entry.examples.length, entry.name).toBeGreaterThanOrEqual(1);
			expect(entry.examples.length, entry.name).toBeLessThanOrEqual(3);
			for (const example of entry.examples) {
				const result = parseFormula(example, WORKSPACE);
				expect(result.diagnostics, `${entry.name}: ${example}`).toEqual([]);
			}
		}
	});

	it.each([
		[' Count ', 'length'],
		['INCLUDES', 'contains'],
		['sliceText', 'substring'],
		['Sum', 'sum'],
		['sumif', undefined]
	])('findFormulaFunction(%j) is %s', (name, found) => {
		expect(findFormulaFunction(name)?.name).toBe(found);
	});
});

describe('searchFormulaCatalog', () => {
	it('ranks names that start with the term, then names containing it, then other mentions', () => {
		expect(searchFormulaCatalog('date').map((e) => e.name)).toEqual([
			'dateAdd', 'dateSubtract', 'dateBetween', 'dateRange', 'dateStart', 'dateEnd',
			'parseDate', 'formatDate',
			'toNumber', 'now', 'today', 'timestamp', 'fromTimestamp', 'minute', 'hour', 'day', 'week', 'month', 'year'
		]);
	});

	it('keeps only entries holding every term', () => {
		expect(searchFormulaCatalog('bold  RED').map((e) => e.name)).toEqual(['style']);
	});

	it('puts an exact name first and honours the limit', () => {
		expect(searchFormulaCatalog('sum')[0].name).toBe('sum');
		expect(searchFormulaCatalog('date', 3)).toHaveLength(3);
		expect(searchFormulaCatalog('date', -1)).toEqual([]);
		expect(searchFormulaCatalog('&&').map((e) => e.name)).toEqual(['and']);
	});

	it('answers a blank query with the first entries', () => {
		expect(searchFormulaCatalog('  ')).toEqual(FORMULA_FUNCTIONS.slice(0, 50));
		expect(searchFormulaCatalog('', 100)).toEqual(FORMULA_CATALOG.slice(0, 89));
	});
});
