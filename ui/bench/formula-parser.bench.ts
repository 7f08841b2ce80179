// The formula front end on one formula of about 2,000 nodes over 30 properties (depth at most 40): a keystroke's
// parse (two parses, one check, one print), the same text read by acorn, and a graph redraw. A frame is 16 ms.
import { parseExpressionAt } from 'acorn';
import { bench, describe } from 'vitest';
import { projectFormulaAst } from '../src/lib/workspace/formula/formula-graph.logic';
import { parseFormula } from '../src/lib/workspace/formula/formula-parser.logic';
import type { FormulaAstNode, FormulaPropertyInput } from '../src/lib/workspace/formula/formula-types';

const PROPERTIES: FormulaPropertyInput[] = Array.from({ length: 30 }, (_, i) => {
	const type = ['number', 'text', 'tags'][i % 3];
	return { id: `prop-${i}`, name: `field${i}`, displayName: `${type} field ${i}`, type };
});
const ofType = (type: string) => PROPERTIES.filter((p) => p.type === type);

let seed = 7;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
const pick = <T>(items: readonly T[]) => items[Math.floor(random() * items.length)];
const prop = (type: string) => `prop("${pick(ofType(type)).displayName}")`;

// Written with &&, || and ! so that acorn reads the same text.
function numeric(depth: number): string {
	if (depth <= 0) return random() < 0.5 ? prop('number') : String(Math.floor(random() * 100));
	const d = depth - 1;
	switch (Math.floor(random() * 7)) {
		case 0:
			return `(${numeric(d)} + ${numeric(d)} * ${numeric(d)})`;
		case 1:
			return `ifs(${numeric(d)} > ${numeric(d)} && !(${numeric(d)} == 3), ${numeric(d)}, ${numeric(d)} < 2 || true, ${numeric(d)}, ${numeric(d)})`;
		case 2:
			return `${text(d)}.lower().length()`;
		case 3:
			return `sum(map(${prop('tags')}, length(current) + index))`;
		case 4:
			return `lets(a, ${numeric(d)}, b, a + 1, a * b)`;
		case 5:
			return `max(${numeric(d)}, [${numeric(d)}, ${numeric(d)}].first())`;
		default:
			return `(${numeric(d)} >= 10 ? ${numeric(d)} : ${numeric(d)} ^ 2)`;
	}
}

function text(depth: number): string {
	if (depth <= 0) return random() < 0.5 ? prop('text') : `"word ${Math.floor(random() * 10)}"`;
	const d = depth - 1;
	switch (Math.floor(random() * 3)) {
		case 0:
			return `${text(d)}.upper().trim()`;
		case 1:
			return `join(map(${prop('tags')}, current + "·"), ", ")`;
		default:
			return `format(${numeric(d)})`;
	}
}

const count = (node: FormulaAstNode): number => {
	switch (node.kind) {
		case 'list':
			return 1 + node.items.reduce((s, n) => s + count(n), 0);
		case 'call':
			return 1 + node.arguments.reduce((s, n) => s + count(n), 0);
		case 'unary':
			return 1 + count(node.operand);
		case 'binary':
			return 1 + count(node.left) + count(node.right);
		case 'conditional':
			return 1 + count(node.condition) + count(node.whenTrue) + count(node.whenFalse);
		default:
			return 1;
	}
};

function build(): { source: string; ast: FormulaAstNode } {
	const parts: string[] = [];
	for (;;) {
		parts.push(numeric(4));
		const source = `[${parts.join(',\n ')}]`;
		const parsed = parseFormula(source, PROPERTIES);
		if (!parsed.ok) throw new Error(JSON.stringify(parsed.diagnostics.slice(0, 3)));
		if (count(parsed.ast) >= 2000) return { source, ast: parsed.ast };
	}
}

const { source: SOURCE, ast: AST } = build();
const DIGITS = [...SOURCE.matchAll(/[0-9]/g)].map((m) => m.index!);
console.log(`formula: ${count(AST)} nodes, ${SOURCE.length} characters`);

/** A keystroke that keeps the formula valid: one digit changed at a random place. */
function digitEdit(): string {
	const at = pick(DIGITS);
	return SOURCE.slice(0, at) + String(Math.floor(random() * 10)) + SOURCE.slice(at + 1);
}

/** A keystroke anywhere: one character inserted at a random place, which mostly breaks the formula. */
function anyEdit(): string {
	const at = Math.floor(random() * SOURCE.length);
	return SOURCE.slice(0, at) + pick(['a', '(', '"', ' ', '1', ',']) + SOURCE.slice(at);
}

describe('a keystroke in a 2,000-node formula (against a 16 ms frame)', () => {
	bench('parseFormula after a one-digit edit', () => {
		parseFormula(digitEdit(), PROPERTIES);
	});
	bench('parseFormula after a one-character insertion', () => {
		parseFormula(anyEdit(), PROPERTIES);
	});
});

describe('the same text: formula parser against acorn', () => {
	bench('parseFormula', () => {
		parseFormula(SOURCE, PROPERTIES);
	});
	bench('acorn parseExpressionAt', () => {
		parseExpressionAt(SOURCE, 0, { ecmaVersion: 'latest' });
	});
});

describe('a graph redraw of the 2,000-node tree (against a 16 ms frame)', () => {
	bench('projectFormulaAst', () => {
		projectFormulaAst(AST, {}, null, null, PROPERTIES);
	});
});
