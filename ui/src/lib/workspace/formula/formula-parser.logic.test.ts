// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	collectFormulaDependencies,
	inferFormulaType,
	parseFormula,
	printFormula,
	tokenizeFormula
} from './formula-parser.logic';
import type { PropertyDef } from '../model/workspace-fields';
import type { FormulaAstNode, FormulaPropertyInput } from './formula-types';

const PROPERTIES: FormulaPropertyInput[] = [
	{ id: 'p-price', name: 'price', displayName: 'Price', type: 'number' },
	{ id: 'p-title', name: 'title', displayName: 'Title', type: 'text' },
	{ id: 'p-tags', name: 'tags', displayName: 'Tags', type: 'tags' },
	{ id: 'p-due', name: 'due', displayName: 'Due', type: 'date' },
	{
		id: 'p-dates',
		name: 'dates',
		displayName: 'Dates',
		type: 'formula',
		config: { formula: { outputType: { kind: 'list', element: { kind: 'date' } } } }
	}
];

function canonical(source: string, properties: readonly FormulaPropertyInput[] = PROPERTIES) {
	const result = parseFormula(source, properties);
	if (!result.ok) throw new Error(JSON.stringify(result.diagnostics));
	return result;
}

function failure(source: string, properties = PROPERTIES) {
	const result = parseFormula(source, properties);
	expect(result.ok).toBe(false);
	return result.diagnostics.map((d) => ({ code: d.code, message: d.message, span: d.span, suggestion: d.suggestion }));
}

const lit = (value: null | boolean | number | string): FormulaAstNode => ({
	kind: 'literal',
	id: '',
	span: { start: 0, end: 0 },
	value
});

describe('tokenizeFormula', () => {
	it('skips white space and comments and ends with one empty end token', () => {
		const { tokens, diagnostics } = tokenizeFormula('\u00a0a\u2003// x\n/* y */ 1\ufeff');
		expect(diagnostics).toEqual([]);
		expect(tokens.map((t) => [t.kind, t.lexeme, t.span.start, t.span.end])).toEqual([
			['identifier', 'a', 1, 2],
			['number', '1', 16, 17],
			['end', '', 18, 18]
		]);
	});

	it('counts spans in UTF-16 units and decodes escapes', () => {
		const { tokens } = tokenizeFormula(`"💶\\u00e9\\n" 'it\\'s' TRUE Not`);
		expect(tokens[0]).toMatchObject({ kind: 'string', value: '💶é\n', span: { start: 0, end: 12 } });
		expect(tokens[1]).toMatchObject({ kind: 'string', value: "it's" });
		expect(tokens[2]).toMatchObject({ kind: 'true', value: true, lexeme: 'TRUE' });
		expect(tokens[3]).toMatchObject({ kind: 'operator', lexeme: 'Not' });
	});

	it.each([
		['/* open', 'formula/unterminated-comment', { start: 0, end: 7 }, 'Add */ to close the comment.'],
		['"a\\u12"', 'formula/invalid-unicode-escape', { start: 2, end: 7 }, 'Use an escape such as "\\u2022".'],
		['"a\\q"', 'formula/invalid-string-escape', { start: 2, end: 4 }, 'Remove the backslash or use a supported escape.'],
		["'abc", 'formula/unterminated-string', { start: 0, end: 4 }, "Add ' to close the string."],
		['"ab\ncd"', 'formula/unterminated-string', { start: 0, end: 3 }, 'Add " to close the string.'],
		['a = b', 'formula/assignment-not-supported', { start: 2, end: 3 }, 'Replace = with ==.'],
		['a === b', 'formula/assignment-not-supported', { start: 4, end: 5 }, 'Replace = with ==.'],
		['1 # 2', 'formula/unexpected-character', { start: 2, end: 3 }, undefined]
	])('%j reports %s', (source, code, span, suggestion) => {
		const { diagnostics } = tokenizeFormula(source);
		expect(diagnostics[0]).toMatchObject({ code, span, severity: 'error' });
		expect(diagnostics[0].suggestion).toBe(suggestion);
	});

	it('reports an unknown escape by its character and keeps the character', () => {
		const { tokens, diagnostics } = tokenizeFormula('"\\q"');
		expect(diagnostics[0].message).toBe('Unknown string escape \\q.');
		expect(tokens[0].value).toBe('q');
	});

	it('reads numbers with leading zeros, fractions only before a digit, and both exponent faults', () => {
		expect(tokenizeFormula('007').tokens[0].value).toBe(7);
		expect(tokenizeFormula('1.').tokens.map((t) => t.kind)).toEqual(['number', 'dot', 'end']);
		expect(tokenizeFormula('1e').diagnostics.map((d) => d.message)).toEqual([
			'Exponent is missing a number.',
			'Number is outside the supported finite range.'
		]);
		expect(tokenizeFormula('1e999').diagnostics.map((d) => [d.message, d.span])).toEqual([
			['Number is outside the supported finite range.', { start: 0, end: 5 }]
		]);
	});
});

describe('parseFormula: grammar and printing', () => {
	it.each([
		['1 + 2 * 3 ^ 2 ^ 2', '1 + 2 * 3 ^ 2 ^ 2'],
		['(1 + 2) * 3', '(1 + 2) * 3'],
		['((1))', '1'],
		['true ? 1 : false ? 2 : 3', 'true ? 1 : false ? 2 : 3'],
		['(true ? false : true) ? 2 : 3', '(true ? false : true) ? 2 : 3'],
		['NOT true AND false', 'not true and false'],
		['true && false || true', 'true and false or true'],
		['1 - (2 - 3)', '1 - (2 - 3)'],
		['(1 - 2) - 3', '1 - 2 - 3'],
		['(2 ^ 3) ^ 2', '(2 ^ 3) ^ 2'],
		['(-2) ^ 2', '(-2) ^ 2'],
		['-2 ^ 2', '-2 ^ 2'],
		['1 < 2 == true', '1 < 2 == true'],
		['"a".lower().upper().trim()', 'trim(upper(lower("a")))'],
		["'it\\'s'", '"it\'s"'],
		['[1, 2,]', '[1, 2]'],
		['round(1,)', 'round(1)'],
		['COUNT("abc") + Lowercase("X").length()', 'length("abc") + length(lower("X"))'],
		['// note\n1 /* two */ + 2', '1 + 2'],
		['prop("price") * 2', 'prop("Price") * 2'],
		['prop("p-title")', 'prop("Title")'],
		['prop(\'tags\').map(current + "!")', 'map(prop("Tags"), current + "!")'],
		['1e21 + 1.5e-7 + 0.000001', '1e+21 + 1.5e-7 + 0.000001'],
		['"tab\\there\\u0001\\v"', '"tab\\there\\u0001\\u000b"']
	])('%j prints as %j', (source, printed) => {
		const result = canonical(source);
		expect(result.canonicalSource).toBe(printed);
		expect(canonical(printed).ast).toEqual(result.ast);
	});

	it('builds the tree with path ids and spans of the canonical text', () => {
		const { ast } = canonical('/* x */ if( prop("Price")>1 , "a" , "b" )');
		expect(ast).toMatchObject({
			kind: 'call',
			id: 'formula.root',
			functionName: 'if',
			span: { start: 0, end: 31 },
			arguments: [
				{
					kind: 'binary',
					id: 'formula.root.argument.0',
					operator: 'greater-than',
					span: { start: 3, end: 20 },
					left: { kind: 'property', id: 'formula.root.argument.0.left', propertyId: 'p-price' },
					right: { kind: 'literal', id: 'formula.root.argument.0.right', value: 1 }
				},
				{ id: 'formula.root.argument.1', span: { start: 22, end: 25 } },
				{ id: 'formula.root.argument.2' }
			]
		});
	});

	it('stores a method call exactly like the function form', () => {
		expect(canonical('"X".lower()').ast).toEqual(canonical('lower("X")').ast);
	});

	it('lists dependencies once each in first-reference order', () => {
		const { dependencies } = canonical('prop("Title") + prop("Price") + prop("Title")');
		expect(dependencies).toEqual(['p-title', 'p-price']);
	});

	it('prints negative literals of graph trees as negations that keep their meaning', () => {
		const power: FormulaAstNode = { kind: 'binary', id: '', span: { start: 0, end: 0 }, operator: 'power', left: lit(-2), right: lit(2) };
		expect(printFormula(power)).toBe('(-2) ^ 2');
		const negativeZero = printFormula(lit(-0));
		expect(negativeZero).toBe('-0');
		const reparsed = canonical(negativeZero).ast;
		expect(reparsed).toMatchObject({ kind: 'unary', operator: 'negative', operand: { kind: 'literal', value: 0 } });
		expect(printFormula(lit(-1.5))).toBe('-1.5');
	});

	it('escapes lone surrogates and keeps astral characters', () => {
		expect(printFormula(lit('a\ud800b\udc00💶'))).toBe('"a\\ud800b\\udc00💶"');
		expect(canonical('"a\\ud800b"').ast).toMatchObject({ value: 'a\ud800b' });
	});
});

describe('parseFormula: diagnostics', () => {
	it.each([
		['', [['formula/empty-source', 'Enter a formula.', { start: 0, end: 0 }]]],
		['// only a comment', [['formula/empty-source', 'Enter a formula.', { start: 17, end: 17 }]]],
		['1 )', [['formula/unexpected-token', 'Unexpected ")" after the formula.', { start: 2, end: 3 }]]],
		['(1', [['formula/expected-right-parenthesis', 'Expression is missing a closing parenthesis.', { start: 2, end: 2 }]]],
		['round(1', [['formula/expected-right-parenthesis', 'Function call is missing a closing parenthesis.', { start: 7, end: 7 }]]],
		[
			'[1 2]',
			[
				['formula/expected-right-bracket', 'List is missing a closing bracket.', { start: 3, end: 4 }],
				['formula/unexpected-token', 'Unexpected "2" after the formula.', { start: 3, end: 4 }]
			]
		],
		['true ? 1', [['formula/expected-colon', 'Conditional expression is missing : before its fallback.', { start: 8, end: 8 }], ['formula/expected-expression', 'Expected a value or expression.', { start: 8, end: 8 }]]],
		['* 2', [['formula/unexpected-operator', 'Operator "*" needs a value before it.', { start: 0, end: 1 }]]],
		['1 +', [['formula/expected-expression', 'Expected a value or expression.', { start: 3, end: 3 }]]],
		['1 + ,', [['formula/expected-expression', 'Expected a value or expression, not ",".', { start: 4, end: 5 }], ['formula/unexpected-token', 'Unexpected "," after the formula.', { start: 4, end: 5 }]]],
		['1(2)', [['formula/invalid-callee', 'Only named functions can be called.', { start: 0, end: 1 }]]],
		['1.', [['formula/expected-method', 'Expected a method name after the dot.', { start: 2, end: 2 }]]],
		['"a".lower', [['formula/expected-method-call', 'Method lower must be followed by parentheses.', { start: 4, end: 9 }]]],
		['2.max(1)', [['formula/function-is-not-method', 'max is only available as a function.', { start: 2, end: 5 }]]],
		['prop(1)', [['formula/invalid-property-reference', 'prop() requires exactly one quoted property name.', { start: 0, end: 7 }]]],
		['nope(1)', [['formula/unknown-function', 'Unknown function "nope".', { start: 0, end: 7 }]]],
		['style("a")', [['formula/too-few-arguments', 'style expects at least 2 arguments, but received 1.', { start: 0, end: 10 }]]],
		['abs(1, 2)', [['formula/too-many-arguments', 'abs accepts at most 1 argument, but received 2.', { start: 0, end: 9 }]]],
		['pi(1)', [['formula/too-many-arguments', 'pi accepts at most 0 arguments, but received 1.', { start: 0, end: 5 }]]],
		['lower()', [['formula/too-few-arguments', 'lower expects at least 1 argument, but received 0.', { start: 0, end: 7 }]]],
		['let("a", 1, 2)', [['formula/invalid-binding', 'Variable bindings must use an unquoted name.', { start: 4, end: 7 }]]]
	])('%j', (source, expected) => {
		expect(failure(source).map((d) => [d.code, d.message, d.span])).toEqual(expected);
	});

	it('gives suggestions from the catalogue and the tables', () => {
		expect(failure('abs(1, 2)')[0].suggestion).toBe('abs(number)');
		expect(failure('ifs(true, 1)')).toEqual([
			expect.objectContaining({ code: 'formula/too-few-arguments', suggestion: 'ifs(condition, value, ..., fallback)' }),
			expect.objectContaining({ code: 'formula/unpaired-arguments', message: 'ifs requires pairs followed by one final expression.' })
		]);
		expect(failure('2.max(1)')[0].suggestion).toBe('Use max(value, ...).');
		expect(failure('"a".lower')[0].suggestion).toBe('Use .lower(...).');
		expect(failure('prop(1)')[0].suggestion).toBe('Use prop("Property name").');
		expect(failure('let("a", 1, 2)')[0].suggestion).toBe('Use a name such as total, not a string or expression.');
	});

	it('reports several problems in one pass', () => {
		expect(failure('(1 + * [2').map((d) => d.code)).toEqual([
			'formula/unexpected-operator',
			'formula/expected-right-bracket',
			'formula/expected-right-parenthesis'
		]);
	});

	it.each([
		['parentheses', '('.repeat(10_000) + '1'],
		['negations', '-'.repeat(10_000) + '1'],
		['a long sum', Array(10_000).fill('1').join(' + ')],
		['a method chain', '"a"' + '.lower()'.repeat(5_000)],
		['nested lists', '['.repeat(10_000)]
	])('refuses %s nested past 256 levels with one diagnostic instead of overflowing the stack', (_, source) => {
		const diagnostics = failure(source);
		expect(diagnostics).toHaveLength(1);
		expect(diagnostics[0]).toMatchObject({ code: 'formula/too-deep', message: 'Formula is nested too deeply.' });
	});

	it('accepts nesting up to the bound', () => {
		expect(canonical('('.repeat(255) + '1' + ')'.repeat(255)).canonicalSource).toBe('1');
	});
});

describe('property resolution', () => {
	const twins: FormulaPropertyInput[] = [
		{ id: 'a', name: 'status', displayName: 'Status', type: 'text' },
		{ id: 'b', name: 'status2', displayName: 'STATUS', type: 'text' },
		{ id: 'c', name: 'dup1', displayName: 'Dup', type: 'text' },
		{ id: 'd', name: 'dup2', displayName: 'Dup', type: 'text' },
		{ id: 'e', name: 'internal', displayName: 'Shown', type: 'number' }
	];
	it.each([
		['exact display name', 'Status', 'a'],
		['internal name', 'internal', 'e'],
		['id', 'e', 'e'],
		['case-insensitive display name', 'shown', 'e']
	])('by %s', (_, name, id) => {
		expect(canonical(`prop(${JSON.stringify(name)})`, twins).dependencies).toEqual([id]);
	});

	it('prints the exact display name of a reference written by id, and re-parses to the same id', () => {
		const result = canonical('prop("e")', twins);
		expect(result.canonicalSource).toBe('prop("Shown")');
		expect(result.ast).toMatchObject({ propertyId: 'e', propertyName: 'Shown' });
	});

	it.each([
		['Dup', 'More than one property is named "Dup".', 'Rename one of the properties so formula references are unambiguous.'],
		['sTaTuS', 'Property reference "sTaTuS" is ambiguous.', "Match the property's capitalization exactly."]
	])('refuses the ambiguous %j', (name, message, suggestion) => {
		expect(failure(`prop(${JSON.stringify(name)})`, twins)).toEqual([
			{ code: 'formula/ambiguous-property', message, suggestion, span: { start: 5, end: 7 + name.length } }
		]);
	});

	it('suggests the closest display name, ties in collation order, and none without properties', () => {
		expect(failure('prop("Prise")')[0]).toMatchObject({
			code: 'formula/unknown-property',
			message: 'No property named "Prise" exists in this Workspace.',
			suggestion: 'Use prop("Price").'
		});
		const tie: FormulaPropertyInput[] = [
			{ id: '1', name: 'x', displayName: 'bb', type: 'text' },
			{ id: '2', name: 'y', displayName: 'ab', type: 'text' }
		];
		expect(failure('prop("zz")', tie)[0].suggestion).toBe('Use prop("ab").');
		expect(failure('prop("zz")', [])[0].suggestion).toBeUndefined();
	});
});

describe('inferFormulaType', () => {
	const typeOf = (source: string) => canonical(source).outputType;
	it.each([
		['1 + "a"', { kind: 'text' }],
		['[1, null]', { kind: 'list', element: { kind: 'number' } }],
		['[]', { kind: 'list', element: { kind: 'unknown' } }],
		['if(true, 1, null)', { kind: 'number' }],
		['prop("Tags").map(current + "!")', { kind: 'list', element: { kind: 'text' } }],
		['let(total, 2, total * 3)', { kind: 'number' }],
		['lets(a, 1, b, a + 1, b)', { kind: 'number' }],
		['prop("Dates")', { kind: 'list', element: { kind: 'date' } }],
		['first(prop("Dates"))', { kind: 'date' }],
		['flat([[1], [2]])', { kind: 'list', element: { kind: 'number' } }],
		['split("a,b", ",")', { kind: 'list', element: { kind: 'text' } }],
		['range(0, 3)', { kind: 'list', element: { kind: 'number' } }],
		['ifs(true, 1, false, 2, null)', { kind: 'number' }],
		['filter(prop("Tags"), current == "x")', { kind: 'list', element: { kind: 'text' } }],
		['sum(prop("Price"), [1, 2])', { kind: 'number' }],
		['dateStart(prop("Due"))', { kind: 'date' }],
		['map([[1]], map(current, current + index))', { kind: 'list', element: { kind: 'list', element: { kind: 'number' } } }]
	])('%j has type %j', (source, type) => {
		expect(typeOf(source)).toEqual(type);
	});

	it.each([
		['1 - "a"', 'formula/type-mismatch', '- expects number, but this expression returns text.'],
		['[1, "a"]', 'formula/incompatible-branches', 'Branches return incompatible number and text values.'],
		['if(true, 1, "a")', 'formula/incompatible-branches', 'Branches return incompatible number and text values.'],
		['prop("Tags") == "a"', 'formula/incompatible-comparison', 'Cannot compare list of text with text.'],
		['filter([1], current + 1)', 'formula/type-mismatch', 'filter condition expects boolean, but this expression returns number.'],
		['current', 'formula/unknown-variable', 'Unknown variable "current".'],
		['not 1', 'formula/type-mismatch', 'not expects boolean, but this expression returns number.'],
		['1 ? 2 : 3', 'formula/type-mismatch', 'Conditional expects boolean, but this expression returns number.'],
		['dateStart(1)', 'formula/type-mismatch', 'dateStart date expects date-range, but this expression returns number.'],
		['sum("a")', 'formula/type-mismatch', 'sum expects numbers or lists of numbers, but this argument returns text.'],
		['lower(1)', 'formula/type-mismatch', 'lower text expects text, but this expression returns number.'],
		['max(1, 2, "a")', 'formula/type-mismatch', 'max more expects number, but this expression returns text.']
	])('%j reports %s', (source, code, message) => {
		expect(failure(source)).toContainEqual(expect.objectContaining({ code, message }));
	});

	it('reports both ordering problems of null < 1 at their own spans', () => {
		expect(failure('null < 1')).toEqual([
			expect.objectContaining({ code: 'formula/incompatible-comparison', message: 'Cannot order empty and number values.', span: { start: 0, end: 8 } }),
			expect.objectContaining({ code: 'formula/unorderable-value', message: 'empty values cannot be ordered.', span: { start: 0, end: 4 } })
		]);
	});

	it('reports a reference to a deleted property and reads a stored formula type without checking it', () => {
		const { ast } = canonical('prop("Title")');
		const checked = inferFormulaType(ast, []);
		expect(checked.outputType).toEqual({ kind: 'unknown' });
		expect(checked.diagnostics[0]).toMatchObject({
			code: 'formula/stale-property-reference',
			message: 'Referenced property "Title" no longer exists.'
		});
	});

	it('types property kinds by their declared type', () => {
		const typed = (type: string, config?: FormulaPropertyInput['config']) =>
			inferFormulaType({ kind: 'property', id: 'formula.root', span: { start: 0, end: 0 }, propertyId: 'x', propertyName: 'X' }, [
				{ id: 'x', name: 'x', displayName: 'X', type, config }
			]).outputType;
		expect(typed('status')).toEqual({ kind: 'text' });
		expect(typed('rating')).toEqual({ kind: 'number' });
		expect(typed('calendar')).toEqual({ kind: 'date' });
		expect(typed('relation')).toEqual({ kind: 'list', element: { kind: 'text' } });
		expect(typed('rollup', { rollupOutputType: 'list' })).toEqual({ kind: 'list', element: { kind: 'unknown' } });
		expect(typed('rollup', { rollupOutputType: 'text' })).toEqual({ kind: 'unknown' });
		expect(typed('formula')).toEqual({ kind: 'unknown' });
		expect(typed('file')).toEqual({ kind: 'unknown' });
	});

	it("reads the workspace's own property records", () => {
		const stored: PropertyDef[] = [
			{ id: 'r', name: 'r', displayName: 'Count', type: 'rollup', options: [], config: { rollupOutputType: 'number', rollupRelationPropertyId: 'rel' } },
			{
				id: 'f',
				name: 'f',
				displayName: 'Dates',
				type: 'formula',
				outputKind: 'list',
				config: { formula: { version: 1, source: '[now()]', outputType: { kind: 'list', element: { kind: 'date' } }, dependencies: [] } }
			}
		];
		expect(canonical('prop("Count") + 1', stored).outputType).toEqual({ kind: 'number' });
		expect(canonical('prop("Dates").first()', stored).outputType).toEqual({ kind: 'date' });
	});
});

describe('collectFormulaDependencies', () => {
	it('walks children in field order', () => {
		const { ast } = canonical('prop("Due") > now() ? prop("Title") : prop("Due").formatDate("YYYY") + prop("Price")');
		expect(collectFormulaDependencies(ast)).toEqual(['p-due', 'p-title', 'p-price']);
	});
});
