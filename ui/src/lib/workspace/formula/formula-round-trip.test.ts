// @vitest-environment node
import { readFileSync } from 'node:fs';
import path from 'node:path';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { FORMULA_FUNCTIONS } from './formula-catalog.data';
import { findFormulaNode, formulaAstFromGraph, projectFormulaAst } from './formula-graph.logic';
import { assignFormulaIds, inferFormulaType, parseFormula, parseFormulaTree, printFormula } from './formula-parser.logic';
import type { FormulaAstNode, FormulaBinaryOperator, FormulaPropertyInput } from './formula-types';

const PROPERTIES: FormulaPropertyInput[] = [
	{ id: 'p1', name: 'price', displayName: 'Price', type: 'number' },
	{ id: 'p2', name: 'title', displayName: 'Title "quoted" \\ 💶', type: 'text' },
	{ id: 'p3', name: 'tags', displayName: 'Tags', type: 'tags' }
];

const at = { start: 0, end: 0 };
const BINARY: FormulaBinaryOperator[] = [
	'add', 'subtract', 'multiply', 'divide', 'modulo', 'power', 'equal', 'not-equal',
	'less-than', 'less-than-or-equal', 'greater-than', 'greater-than-or-equal', 'and', 'or'
];
const CALLABLE = FORMULA_FUNCTIONS.filter((f) => !['let', 'lets', 'ifs'].includes(f.name));

const text = fc.string({
	unit: fc.oneof(
		fc.string({ unit: 'binary', minLength: 1, maxLength: 1 }),
		fc.constantFrom('"', "'", '\\', '\n', '\r', '\t', '\b', '\f', '\v', '\u0000', '\u0001', '\u007f', '\ud800', '\udfff', '💶', '\u2028')
	),
	maxLength: 12
});
const double = fc.oneof(
	fc.double({ noNaN: true, noDefaultInfinity: true }),
	fc.constantFrom(-0, 5e-324, -5e-324, 1e21, 1e-7, 1e-6, 9007199254740993, Number.MAX_VALUE)
);

/** Trees as the parser makes them: no negative literals, names that are not keywords, calls within their bounds. */
const { node: tree } = fc.letrec<{ node: FormulaAstNode }>((tie) => ({
	node: fc.oneof(
		{ maxDepth: 5 },
		fc.oneof(
			fc.constantFrom(null, true, false),
			double.map(Math.abs).filter((n) => !Object.is(n, -0)),
			text
		).map((value): FormulaAstNode => ({ kind: 'literal', id: '', span: at, value })),
		fc.constantFrom(...PROPERTIES).map(
			(p): FormulaAstNode => ({ kind: 'property', id: '', span: at, propertyId: p.id, propertyName: p.displayName! })
		),
		fc.constantFrom('a', 'current', 'index', '$v', '_w9', 'Total').map(
			(name): FormulaAstNode => ({ kind: 'variable', id: '', span: at, name })
		),
		fc.array(tie('node'), { maxLength: 3 }).map((items): FormulaAstNode => ({ kind: 'list', id: '', span: at, items })),
		fc.record({ operator: fc.constantFrom('positive', 'negative', 'not' as const), operand: tie('node') }).map(
			(u): FormulaAstNode => ({ kind: 'unary', id: '', span: at, ...u })
		),
		fc.record({ operator: fc.constantFrom(...BINARY), left: tie('node'), right: tie('node') }).map(
			(b): FormulaAstNode => ({ kind: 'binary', id: '', span: at, ...b })
		),
		fc.record({ condition: tie('node'), whenTrue: tie('node'), whenFalse: tie('node') }).map(
			(c): FormulaAstNode => ({ kind: 'conditional', id: '', span: at, ...c })
		),
		fc
			.constantFrom(...CALLABLE)
			.chain((f) =>
				fc
					.array(tie('node'), { minLength: f.minArguments, maxLength: Math.min(f.maxArguments ?? 4, 4) })
					.map((args): FormulaAstNode => ({ kind: 'call', id: '', span: at, functionName: f.name, arguments: args }))
			)
	)
}));

/** The core's semantic form keeps ids here too: it drops spans only. */
function semantic(node: unknown): unknown {
	if (Array.isArray(node)) return node.map(semantic);
	if (node && typeof node === 'object') {
		return Object.fromEntries(
			Object.entries(node)
				.filter(([key]) => key !== 'span')
				.map(([key, value]) => [key, semantic(value)])
		);
	}
	return node;
}

const withIds = (ast: FormulaAstNode) => {
	const copy = structuredClone(ast);
	assignFormulaIds(copy);
	return copy;
};

describe('round trips', () => {
	it('a printed tree parses back to the same tree with the same ids, and printing is idempotent', () => {
		fc.assert(
			fc.property(tree, (random) => {
				const ast = withIds(random);
				const printed = printFormula(ast);
				const parsed = parseFormulaTree(printed, PROPERTIES);
				expect(parsed.diagnostics).toEqual([]);
				expect(semantic(parsed.ast)).toEqual(semantic(ast));
				expect(printFormula(parsed.ast!)).toBe(printed);
			}),
			{ numRuns: 400 }
		);
	});

	it('every double keeps its value and sign through print and parse', () => {
		fc.assert(
			fc.property(double, (value) => {
				const printed = printFormula({ kind: 'literal', id: '', span: at, value });
				const ast = parseFormulaTree(printed, []).ast!;
				const read = ast.kind === 'unary' && ast.operand.kind === 'literal' ? -(ast.operand.value as number) : ast.kind === 'literal' ? ast.value : NaN;
				expect(Object.is(read, value)).toBe(true);
			}),
			{ numRuns: 1000 }
		);
	});

	it('every string keeps its code units through print and parse', () => {
		fc.assert(
			fc.property(text, (value) => {
				const ast = parseFormulaTree(printFormula({ kind: 'literal', id: '', span: at, value }), []).ast;
				expect(ast).toMatchObject({ kind: 'literal', value });
			}),
			{ numRuns: 1000 }
		);
	});

	it('a tree survives the graph and back', () => {
		fc.assert(
			fc.property(tree, (random) => {
				const ast = withIds(random);
				const { nodes, edges } = projectFormulaAst(ast, {}, null, null, PROPERTIES);
				const rebuilt = formulaAstFromGraph(nodes, edges);
				expect(rebuilt.ok).toBe(true);
				if (rebuilt.ok) expect(printFormula(rebuilt.ast)).toBe(printFormula(ast));
			}),
			{ numRuns: 200 }
		);
	});

	it("a graph node's type is its own subtree's, as the checker gives it", () => {
		const scoped = tree.map((body): FormulaAstNode => ({
			kind: 'call',
			id: '',
			span: at,
			functionName: 'let',
			arguments: [{ kind: 'variable', id: '', span: at, name: 'a' }, body, { kind: 'call', id: '', span: at, functionName: 'map', arguments: [{ kind: 'variable', id: '', span: at, name: 'a' }, body] }]
		}));
		fc.assert(
			fc.property(fc.oneof(tree, scoped), (random) => {
				const ast = withIds(random);
				for (const node of projectFormulaAst(ast, {}, null, null, PROPERTIES).nodes) {
					if (node.data.kind === 'output') continue;
					const subtree = findFormulaNode(ast, node.id)!;
					expect(node.data.outputType).toBe(inferFormulaType(subtree, PROPERTIES).outputType.kind);
				}
			}),
			{ numRuns: 200 }
		);
	});

	it('arbitrary text never throws', () => {
		const piece = fc.oneof(
			fc.string({ unit: 'binary', maxLength: 3 }),
			fc.constantFrom('(', ')', '[', ']', ',', '.', '?', ':', '"', "'", '\\u', '\\', '1e', '+', '-', '^', '=', '!', '//', '/*', ' ', 'prop(', 'if(', 'not ', 'let(', 'map(', 'current', '\ud800')
		);
		fc.assert(
			fc.property(fc.array(piece, { maxLength: 30 }), (pieces) => {
				const result = parseFormula(pieces.join(''), PROPERTIES);
				if (!result.ok) expect(result.diagnostics.length).toBeGreaterThan(0);
			}),
			{ numRuns: 2000 }
		);
	});
});

describe('the core test fixture', () => {
	it("equals what the parser sends for the fixture's formula", () => {
		const file = path.resolve(import.meta.dirname, '../../../../../tests/formula/definition_test.cpp');
		const source = readFileSync(file, 'utf8');
		const json = /kInterfaceDefinition = R"json\((.*?)\)json"/s.exec(source)![1];
		const fixture = JSON.parse(json);
		const result = parseFormula(fixture.source, [
			{ id: fixture.dependencies[0], name: 'price', displayName: 'Price 💶', type: 'number' },
			{ id: fixture.dependencies[1], name: 'name', displayName: 'Name', type: 'text' }
		]);
		expect(result.ok).toBe(true);
		if (!result.ok) return;
		expect({
			source: result.canonicalSource,
			ast: result.ast,
			outputType: result.outputType,
			dependencies: result.dependencies
		}).toEqual({
			source: fixture.source,
			ast: fixture.ast,
			outputType: fixture.outputType,
			dependencies: fixture.dependencies
		});
	});
});
