// The formula front end: lexer, precedence parser with recovery, normalisation, path ids, printer and type checker.
import { findFormulaFunction, type FormulaCatalogType } from './formula-catalog.data';
import type {
	FormulaAstNode,
	FormulaBinaryOperator,
	FormulaDiagnostic,
	FormulaLiteralNode,
	FormulaLiteralValue,
	FormulaPropertyInput,
	FormulaSourceSpan,
	FormulaValueType
} from './formula-types';

export type FormulaTokenKind =
	| 'number'
	| 'string'
	| 'true'
	| 'false'
	| 'null'
	| 'identifier'
	| 'operator'
	| 'left-parenthesis'
	| 'right-parenthesis'
	| 'left-bracket'
	| 'right-bracket'
	| 'comma'
	| 'dot'
	| 'question'
	| 'colon'
	| 'end';

export interface FormulaToken {
	kind: FormulaTokenKind;
	lexeme: string;
	span: FormulaSourceSpan;
	value?: FormulaLiteralValue;
}

export interface FormulaLexResult {
	tokens: FormulaToken[];
	diagnostics: FormulaDiagnostic[];
}

export type FormulaParseResult =
	| {
			ok: true;
			ast: FormulaAstNode;
			canonicalSource: string;
			dependencies: string[];
			outputType: FormulaValueType;
			diagnostics: FormulaDiagnostic[];
	  }
	| { ok: false; diagnostics: FormulaDiagnostic[] };

export interface FormulaTypeInferenceResult {
	outputType: FormulaValueType;
	diagnostics: FormulaDiagnostic[];
}

/** Deeper trees are refused here; the core refuses far shallower ones, and this keeps every walk off the stack's limit. */
export const FORMULA_MAX_NESTING = 256;

const span = (start: number, end: number): FormulaSourceSpan => ({ start, end });

function diagnostic(code: string, message: string, at: FormulaSourceSpan, suggestion?: string): FormulaDiagnostic {
	const d: FormulaDiagnostic = { code: `formula/${code}`, severity: 'error', message, span: { ...at } };
	if (suggestion !== undefined) d.suggestion = suggestion;
	return d;
}

/* ---------------------------------------------------------------- lexer */

const isWhiteSpace = (c: number) =>
	c === 0x20 ||
	(c >= 0x09 && c <= 0x0d) ||
	c === 0xa0 ||
	c === 0x1680 ||
	(c >= 0x2000 && c <= 0x200a) ||
	c === 0x2028 ||
	c === 0x2029 ||
	c === 0x202f ||
	c === 0x205f ||
	c === 0x3000 ||
	c === 0xfeff;
const isDigit = (c: number) => c >= 0x30 && c <= 0x39;
const isLetter = (c: number) => (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a);
const isWordStart = (c: number) => isLetter(c) || c === 0x5f || c === 0x24;
const isWordPart = (c: number) => isWordStart(c) || isDigit(c);
const isHex = (c: number) => isDigit(c) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);

const SIMPLE_ESCAPES: Record<string, string> = {
	n: '\n',
	r: '\r',
	t: '\t',
	b: '\b',
	f: '\f',
	v: '\v',
	'0': '\0',
	'\\': '\\',
	'"': '"',
	"'": "'"
};
const PUNCTUATION: Record<string, FormulaTokenKind> = {
	'(': 'left-parenthesis',
	')': 'right-parenthesis',
	'[': 'left-bracket',
	']': 'right-bracket',
	',': 'comma',
	'.': 'dot',
	'?': 'question',
	':': 'colon'
};
const ONE_CHAR_OPERATORS = new Set(['+', '-', '*', '/', '%', '^', '<', '>', '!']);

export function tokenizeFormula(source: string): FormulaLexResult {
	const tokens: FormulaToken[] = [];
	const diagnostics: FormulaDiagnostic[] = [];
	const n = source.length;
	let i = 0;
	// The position is passed in, not captured, so the scan loop keeps it in a register.
	const emit = (kind: FormulaTokenKind, start: number, end: number, value?: FormulaLiteralValue) => {
		const token: FormulaToken = { kind, lexeme: source.slice(start, end), span: span(start, end) };
		if (value !== undefined) token.value = value;
		tokens.push(token);
	};
	scan: while (i < n) {
		const c = source.charCodeAt(i);
		const start = i;
		if (isWhiteSpace(c)) {
			i++;
			continue;
		}
		if (c === 0x2f && source.charCodeAt(i + 1) === 0x2f) {
			while (i < n && source[i] !== '\n' && source[i] !== '\r') i++;
			continue;
		}
		if (c === 0x2f && source.charCodeAt(i + 1) === 0x2a) {
			const close = source.indexOf('*/', i + 2);
			if (close < 0) {
				diagnostics.push(
					diagnostic(
						'unterminated-comment',
						'Block comment is missing its closing */.',
						span(start, n),
						'Add */ to close the comment.'
					)
				);
				i = n;
				break scan;
			}
			i = close + 2;
			continue;
		}
		if (c === 0x22 || c === 0x27) {
			const quote = source[i];
			i++;
			let value = '';
			let closed = false;
			while (i < n) {
				const ch = source[i];
				if (ch === quote) {
					i++;
					closed = true;
					break;
				}
				if (ch === '\n' || ch === '\r') break;
				if (ch !== '\\') {
					value += ch;
					i++;
					continue;
				}
				if (i + 1 >= n) {
					i++;
					break;
				}
				const escaped = source[i + 1];
				if (escaped in SIMPLE_ESCAPES) {
					value += SIMPLE_ESCAPES[escaped];
					i += 2;
				} else if (escaped === 'u') {
					const digits = source.slice(i + 2, i + 6);
					if (digits.length === 4 && [...digits].every((d) => isHex(d.charCodeAt(0)))) {
						value += String.fromCharCode(parseInt(digits, 16));
						i += 6;
					} else {
						diagnostics.push(
							diagnostic(
								'invalid-unicode-escape',
								'Unicode escapes must contain four hexadecimal digits.',
								span(i, Math.min(i + 6, n)),
								'Use an escape such as "\\u2022".'
							)
						);
						i += 2;
					}
				} else {
					const cp = source.codePointAt(i + 1)!;
					const char = String.fromCodePoint(cp);
					diagnostics.push(
						diagnostic(
							'invalid-string-escape',
							`Unknown string escape \\${char}.`,
							span(i, i + 1 + char.length),
							'Remove the backslash or use a supported escape.'
						)
					);
					value += char;
					i += 1 + char.length;
				}
			}
			if (!closed) {
				diagnostics.push(
					diagnostic(
						'unterminated-string',
						'String is missing its closing quote.',
						span(start, i),
						`Add ${quote} to close the string.`
					)
				);
			}
			emit('string', start, i, value);
			continue;
		}
		if (isDigit(c)) {
			while (isDigit(source.charCodeAt(i))) i++;
			if (source[i] === '.' && isDigit(source.charCodeAt(i + 1))) {
				i++;
				while (isDigit(source.charCodeAt(i))) i++;
			}
			if (source[i] === 'e' || source[i] === 'E') {
				const exponent = i;
				i++;
				if (source[i] === '+' || source[i] === '-') i++;
				if (!isDigit(source.charCodeAt(i))) {
					diagnostics.push(diagnostic('invalid-number', 'Exponent is missing a number.', span(exponent, i)));
				}
				while (isDigit(source.charCodeAt(i))) i++;
			}
			const value = Number(source.slice(start, i));
			if (!Number.isFinite(value)) {
				diagnostics.push(
					diagnostic('invalid-number', 'Number is outside the supported finite range.', span(start, i))
				);
			}
			emit('number', start, i, value);
			continue;
		}
		if (isWordStart(c)) {
			while (i < n && isWordPart(source.charCodeAt(i))) i++;
			const word = source.slice(start, i);
			const lower = word.toLowerCase();
			if (lower === 'true' || lower === 'false') emit(lower, start, i, lower === 'true');
			else if (lower === 'null') emit('null', start, i, null);
			else if (lower === 'and' || lower === 'or' || lower === 'not') emit('operator', start, i);
			else emit('identifier', start, i, word);
			continue;
		}
		const next = source.charCodeAt(i + 1);
		if ((next === 0x3d && (c === 0x3d || c === 0x21 || c === 0x3c || c === 0x3e)) || (next === c && (c === 0x26 || c === 0x7c))) {
			i += 2;
			emit('operator', start, i);
			continue;
		}
		const ch = source[i];
		i++;
		if (ch in PUNCTUATION) emit(PUNCTUATION[ch], start, i);
		else if (ONE_CHAR_OPERATORS.has(ch)) emit('operator', start, i);
		else if (ch === '=') {
			diagnostics.push(
				diagnostic(
					'assignment-not-supported',
					'Use == to compare values; formulas do not support assignment.',
					span(start, i),
					'Replace = with ==.'
				)
			);
		} else {
			diagnostics.push(
				diagnostic('unexpected-character', `Unexpected character ${JSON.stringify(ch)}.`, span(start, i))
			);
		}
	}
	tokens.push({ kind: 'end', lexeme: '', span: span(n, n) });
	return { tokens, diagnostics };
}

/* ---------------------------------------------------------------- parser */

const BINARY_OPERATORS: Record<string, { operator: FormulaBinaryOperator; level: number }> = {
	or: { operator: 'or', level: 2 },
	'||': { operator: 'or', level: 2 },
	and: { operator: 'and', level: 3 },
	'&&': { operator: 'and', level: 3 },
	'==': { operator: 'equal', level: 4 },
	'!=': { operator: 'not-equal', level: 4 },
	'<': { operator: 'less-than', level: 5 },
	'<=': { operator: 'less-than-or-equal', level: 5 },
	'>': { operator: 'greater-than', level: 5 },
	'>=': { operator: 'greater-than-or-equal', level: 5 },
	'+': { operator: 'add', level: 6 },
	'-': { operator: 'subtract', level: 6 },
	'*': { operator: 'multiply', level: 7 },
	'/': { operator: 'divide', level: 7 },
	'%': { operator: 'modulo', level: 7 },
	'^': { operator: 'power', level: 9 }
};

const BINARY_LEVEL: Record<FormulaBinaryOperator, number> = {
	or: 2,
	and: 3,
	equal: 4,
	'not-equal': 4,
	'less-than': 5,
	'less-than-or-equal': 5,
	'greater-than': 5,
	'greater-than-or-equal': 5,
	add: 6,
	subtract: 6,
	multiply: 7,
	divide: 7,
	modulo: 7,
	power: 9
};

/** Recursive precedence climbing over the lexer's tokens; every missing piece is reported and replaced. */
export class FormulaParser {
	readonly diagnostics: FormulaDiagnostic[] = [];
	#position = 0;
	#recursion = 0;
	#tooDeep = false;
	readonly #depth = new WeakMap<FormulaAstNode, number>();

	constructor(readonly tokens: readonly FormulaToken[]) {}

	parse(): FormulaAstNode {
		const first = this.#current;
		if (first.kind === 'end') {
			this.#report(diagnostic('empty-source', 'Enter a formula.', first.span));
			return this.#placeholder(first.span);
		}
		const ast = this.parseExpression(0);
		const rest = this.#current;
		if (rest.kind !== 'end' && !this.#tooDeep) {
			this.#report(
				diagnostic('unexpected-token', `Unexpected ${JSON.stringify(rest.lexeme)} after the formula.`, rest.span)
			);
		}
		return ast;
	}

	parseExpression(minimum: number): FormulaAstNode {
		if (this.#tooDeep) return this.#placeholder(this.#current.span);
		if (this.#recursion >= FORMULA_MAX_NESTING) return this.#refuseDepth();
		this.#recursion++;
		try {
			let left = this.#parsePrefix();
			for (;;) {
				if (this.#tooDeep) return left;
				const token = this.#current;
				if (token.kind === 'left-parenthesis') {
					left = this.#parseCall(left);
				} else if (token.kind === 'dot') {
					left = this.#parseMethod(left);
				} else if (token.kind === 'question' && minimum <= 1) {
					this.#advance();
					const whenTrue = this.parseExpression(0);
					if (!this.#accept('colon')) {
						this.#report(
							diagnostic(
								'expected-colon',
								'Conditional expression is missing : before its fallback.',
								this.#current.span,
								'Add : followed by the fallback value.'
							)
						);
					}
					const whenFalse = this.parseExpression(1);
					left = this.#made(
						{
							kind: 'conditional',
							id: '',
							span: span(left.span.start, whenFalse.span.end),
							condition: left,
							whenTrue,
							whenFalse
						},
						[left, whenTrue, whenFalse]
					);
				} else if (token.kind === 'operator' && BINARY_OPERATORS[token.lexeme.toLowerCase()]) {
					const { operator, level } = BINARY_OPERATORS[token.lexeme.toLowerCase()];
					if (level < minimum) return left;
					this.#advance();
					const right = this.parseExpression(operator === 'power' ? level : level + 1);
					left = this.#made(
						{ kind: 'binary', id: '', span: span(left.span.start, right.span.end), operator, left, right },
						[left, right]
					);
				} else {
					return left;
				}
			}
		} finally {
			this.#recursion--;
		}
	}

	get #current(): FormulaToken {
		return this.tokens[Math.min(this.#position, this.tokens.length - 1)];
	}

	#advance(): FormulaToken {
		const token = this.#current;
		if (this.#position < this.tokens.length - 1) this.#position++;
		return token;
	}

	#accept(kind: FormulaTokenKind): FormulaToken | undefined {
		return this.#current.kind === kind ? this.#advance() : undefined;
	}

	#report(d: FormulaDiagnostic) {
		if (!this.#tooDeep) this.diagnostics.push(d);
	}

	#placeholder(at: FormulaSourceSpan): FormulaLiteralNode {
		return { kind: 'literal', id: '', span: { ...at }, value: null };
	}

	#refuseDepth(): FormulaAstNode {
		const at = this.#current.span;
		this.#report(diagnostic('too-deep', 'Formula is nested too deeply.', at));
		this.#tooDeep = true;
		return this.#placeholder(at);
	}

	/** Records a node's depth; a tree that grows past the bound by chaining is refused like deep recursion. */
	#made<T extends FormulaAstNode>(node: T, children: readonly FormulaAstNode[]): T {
		let depth = 0;
		for (const child of children) depth = Math.max(depth, this.#depth.get(child) ?? 0);
		this.#depth.set(node, depth + 1);
		if (depth + 1 > FORMULA_MAX_NESTING && !this.#tooDeep) this.#refuseDepth();
		return node;
	}

	#parsePrefix(): FormulaAstNode {
		const token = this.#current;
		switch (token.kind) {
			case 'number':
			case 'string':
			case 'true':
			case 'false':
			case 'null':
				this.#advance();
				return { kind: 'literal', id: '', span: { ...token.span }, value: token.value ?? null };
			case 'identifier':
				this.#advance();
				return { kind: 'variable', id: '', span: { ...token.span }, name: token.lexeme };
			case 'left-parenthesis': {
				this.#advance();
				const inner = this.parseExpression(0);
				const close = this.#accept('right-parenthesis');
				if (!close) {
					this.#report(
						diagnostic(
							'expected-right-parenthesis',
							'Expression is missing a closing parenthesis.',
							this.#current.span
						)
					);
				}
				inner.span = span(token.span.start, close ? close.span.end : inner.span.end);
				return inner;
			}
			case 'left-bracket': {
				this.#advance();
				const { items, end } = this.#parseItems(
					'right-bracket',
					'expected-right-bracket',
					'List is missing a closing bracket.'
				);
				return this.#made({ kind: 'list', id: '', span: span(token.span.start, end), items }, items);
			}
			case 'operator': {
				const lower = token.lexeme.toLowerCase();
				if (lower === '+' || lower === '-' || lower === '!' || lower === 'not') {
					this.#advance();
					const operand = this.parseExpression(8);
					const operator = lower === '+' ? 'positive' : lower === '-' ? 'negative' : 'not';
					return this.#made(
						{ kind: 'unary', id: '', span: span(token.span.start, operand.span.end), operator, operand },
						[operand]
					);
				}
				this.#report(
					diagnostic(
						'unexpected-operator',
						`Operator ${JSON.stringify(token.lexeme)} needs a value before it.`,
						token.span
					)
				);
				return this.#placeholder(token.span);
			}
			case 'end':
				this.#report(diagnostic('expected-expression', 'Expected a value or expression.', token.span));
				return this.#placeholder(token.span);
			default:
				this.#report(
					diagnostic(
						'expected-expression',
						`Expected a value or expression, not ${JSON.stringify(token.lexeme)}.`,
						token.span
					)
				);
				return this.#placeholder(token.span);
		}
	}

	#parseItems(close: FormulaTokenKind, code: string, message: string) {
		const items: FormulaAstNode[] = [];
		if (this.#current.kind !== close) {
			items.push(this.parseExpression(0));
			while (!this.#tooDeep && this.#current.kind === 'comma') {
				this.#advance();
				if (this.#atListEnd(close)) break;
				items.push(this.parseExpression(0));
			}
		}
		const closing = this.#accept(close);
		if (closing) return { items, end: closing.span.end };
		this.#report(diagnostic(code, message, this.#current.span));
		return { items, end: items.length > 0 ? items[items.length - 1].span.end : this.#current.span.end };
	}

	#atListEnd(close: FormulaTokenKind): boolean {
		const kind = this.#current.kind;
		return kind === close || kind === 'end';
	}

	#parseCall(callee: FormulaAstNode): FormulaAstNode {
		this.#advance();
		const { items, end } = this.#parseItems(
			'right-parenthesis',
			'expected-right-parenthesis',
			'Function call is missing a closing parenthesis.'
		);
		if (callee.kind !== 'variable') {
			this.#report(diagnostic('invalid-callee', 'Only named functions can be called.', callee.span));
		}
		const functionName = callee.kind === 'variable' ? callee.name : '';
		return this.#made(
			{ kind: 'call', id: '', span: span(callee.span.start, end), functionName, arguments: items },
			items
		);
	}

	#parseMethod(receiver: FormulaAstNode): FormulaAstNode {
		this.#advance();
		const name = this.#current;
		if (name.kind !== 'identifier') {
			this.#report(diagnostic('expected-method', 'Expected a method name after the dot.', name.span));
			return receiver;
		}
		this.#advance();
		if (this.#current.kind !== 'left-parenthesis') {
			this.#report(
				diagnostic(
					'expected-method-call',
					`Method ${name.lexeme} must be followed by parentheses.`,
					name.span,
					`Use .${name.lexeme}(...).`
				)
			);
			return receiver;
		}
		const entry = findFormulaFunction(name.lexeme);
		if (entry && !entry.method) {
			this.#report(
				diagnostic(
					'function-is-not-method',
					`${entry.name} is only available as a function.`,
					name.span,
					`Use ${entry.name}(value, ...).`
				)
			);
		}
		this.#advance();
		const { items, end } = this.#parseItems(
			'right-parenthesis',
			'expected-right-parenthesis',
			'Function call is missing a closing parenthesis.'
		);
		const args = [receiver, ...items];
		return this.#made(
			{ kind: 'call', id: '', span: span(receiver.span.start, end), functionName: name.lexeme, arguments: args },
			args
		);
	}
}

/* ---------------------------------------------------------------- normalisation and ids */

const displayNameOf = (p: FormulaPropertyInput) => p.displayName ?? p.name;

let collator: Intl.Collator | undefined;
const collate = (a: string, b: string) => (collator ??= new Intl.Collator()).compare(a, b);

/** Levenshtein distance over UTF-16 code units. */
export function formulaEditDistance(a: string, b: string): number {
	let previous = Array.from({ length: b.length + 1 }, (_, j) => j);
	for (let i = 1; i <= a.length; i++) {
		const row = [i];
		for (let j = 1; j <= b.length; j++) {
			const cost = a.charCodeAt(i - 1) === b.charCodeAt(j - 1) ? 0 : 1;
			row.push(Math.min(previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost));
		}
		previous = row;
	}
	return previous[b.length];
}

type Resolution = { property: FormulaPropertyInput } | { diagnostic: FormulaDiagnostic };

export function resolveFormulaProperty(
	name: string,
	at: FormulaSourceSpan,
	properties: readonly FormulaPropertyInput[]
): Resolution {
	const quoted = JSON.stringify(name);
	const exact = properties.filter((p) => displayNameOf(p) === name);
	if (exact.length === 1) return { property: exact[0] };
	if (exact.length > 1) {
		return {
			diagnostic: diagnostic(
				'ambiguous-property',
				`More than one property is named ${quoted}.`,
				at,
				'Rename one of the properties so formula references are unambiguous.'
			)
		};
	}
	const internal = properties.filter((p) => p.name === name || p.id === name);
	if (internal.length === 1) return { property: internal[0] };
	const lower = name.toLowerCase();
	const folded = properties.filter(
		(p) => displayNameOf(p).toLowerCase() === lower || p.name.toLowerCase() === lower
	);
	if (folded.length === 1) return { property: folded[0] };
	if (folded.length > 1) {
		return {
			diagnostic: diagnostic(
				'ambiguous-property',
				`Property reference ${quoted} is ambiguous.`,
				at,
				"Match the property's capitalization exactly."
			)
		};
	}
	let closest: { name: string; distance: number } | undefined;
	for (const p of properties) {
		const candidate = displayNameOf(p);
		const distance = formulaEditDistance(lower, candidate.toLowerCase());
		if (
			!closest ||
			distance < closest.distance ||
			(distance === closest.distance && collate(candidate, closest.name) < 0)
		) {
			closest = { name: candidate, distance };
		}
	}
	return {
		diagnostic: diagnostic(
			'unknown-property',
			`No property named ${quoted} exists in this Workspace.`,
			at,
			closest ? `Use prop(${JSON.stringify(closest.name)}).` : undefined
		)
	};
}

function normalize(
	node: FormulaAstNode,
	properties: readonly FormulaPropertyInput[],
	out: FormulaDiagnostic[]
): FormulaAstNode {
	switch (node.kind) {
		case 'list':
			node.items = node.items.map((item) => normalize(item, properties, out));
			return node;
		case 'unary':
			node.operand = normalize(node.operand, properties, out);
			return node;
		case 'binary':
			node.left = normalize(node.left, properties, out);
			node.right = normalize(node.right, properties, out);
			return node;
		case 'conditional':
			node.condition = normalize(node.condition, properties, out);
			node.whenTrue = normalize(node.whenTrue, properties, out);
			node.whenFalse = normalize(node.whenFalse, properties, out);
			return node;
		case 'call':
			break;
		default:
			return node;
	}
	node.arguments = node.arguments.map((arg) => normalize(arg, properties, out));
	const args = node.arguments;
	if (node.functionName.toLowerCase() === 'prop') {
		const only = args[0];
		if (args.length !== 1 || only.kind !== 'literal' || typeof only.value !== 'string') {
			out.push(
				diagnostic(
					'invalid-property-reference',
					'prop() requires exactly one quoted property name.',
					node.span,
					`Use prop(${JSON.stringify('Property name')}).`
				)
			);
			return node;
		}
		const resolved = resolveFormulaProperty(only.value, only.span, properties);
		if ('diagnostic' in resolved) {
			out.push(resolved.diagnostic);
			return node;
		}
		return {
			kind: 'property',
			id: node.id,
			span: node.span,
			propertyId: resolved.property.id,
			propertyName: displayNameOf(resolved.property)
		};
	}
	const entry = findFormulaFunction(node.functionName);
	if (!entry) {
		out.push(diagnostic('unknown-function', `Unknown function ${JSON.stringify(node.functionName)}.`, node.span));
		return node;
	}
	const count = args.length;
	const plural = (k: number) => (k === 1 ? '' : 's');
	if (count < entry.minArguments) {
		out.push(
			diagnostic(
				'too-few-arguments',
				`${entry.name} expects at least ${entry.minArguments} argument${plural(entry.minArguments)}, but received ${count}.`,
				node.span,
				entry.syntax
			)
		);
	}
	if (entry.maxArguments !== undefined && count > entry.maxArguments) {
		out.push(
			diagnostic(
				'too-many-arguments',
				`${entry.name} accepts at most ${entry.maxArguments} argument${plural(entry.maxArguments)}, but received ${count}.`,
				node.span,
				entry.syntax
			)
		);
	}
	if ((entry.name === 'ifs' || entry.name === 'lets') && count % 2 === 0) {
		out.push(
			diagnostic(
				'unpaired-arguments',
				`${entry.name} requires pairs followed by one final expression.`,
				node.span,
				entry.syntax
			)
		);
	}
	const bindings =
		entry.name === 'let'
			? args.slice(0, 1)
			: entry.name === 'lets'
				? args.filter((_, i) => i % 2 === 0 && i < 2 * Math.floor(count / 2))
				: [];
	for (const binding of bindings) {
		if (binding.kind !== 'variable') {
			out.push(
				diagnostic(
					'invalid-binding',
					'Variable bindings must use an unquoted name.',
					binding.span,
					'Use a name such as total, not a string or expression.'
				)
			);
		}
	}
	node.functionName = entry.name;
	return node;
}

/** Children in field order, each with the segment its path id appends. */
export function formulaChildren(node: FormulaAstNode): [string, FormulaAstNode][] {
	switch (node.kind) {
		case 'list':
			return node.items.map((item, i) => [`item.${i}`, item]);
		case 'unary':
			return [['operand', node.operand]];
		case 'binary':
			return [
				['left', node.left],
				['right', node.right]
			];
		case 'conditional':
			return [
				['condition', node.condition],
				['true', node.whenTrue],
				['false', node.whenFalse]
			];
		case 'call':
			return node.arguments.map((arg, i) => [`argument.${i}`, arg]);
		default:
			return [];
	}
}

export function assignFormulaIds(node: FormulaAstNode, id = 'formula.root'): void {
	node.id = id;
	for (const [segment, child] of formulaChildren(node)) assignFormulaIds(child, `${id}.${segment}`);
}

/* ---------------------------------------------------------------- printer */

/** A string literal in double quotes; control characters and lone surrogates become escapes. */
export function formulaStringLiteral(text: string): string {
	let out = '"';
	for (let i = 0; i < text.length; i++) {
		const c = text.charCodeAt(i);
		if (c === 0x22) out += '\\"';
		else if (c === 0x5c) out += '\\\\';
		else if (c === 0x08) out += '\\b';
		else if (c === 0x0c) out += '\\f';
		else if (c === 0x0a) out += '\\n';
		else if (c === 0x0d) out += '\\r';
		else if (c === 0x09) out += '\\t';
		else if (c < 0x20) out += `\\u${c.toString(16).padStart(4, '0')}`;
		else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
			const next = text.charCodeAt(i + 1);
			if (next >= 0xdc00 && next <= 0xdfff) {
				out += text[i] + text[i + 1];
				i++;
			} else out += `\\u${c.toString(16)}`;
		} else if (c >= 0xd800 && c <= 0xdfff) out += `\\u${c.toString(16)}`;
		else out += text[i];
	}
	return out + '"';
}

// The sign of −0 is kept: the core's text form of −0 is "-0", so dropping it would change what format() gives.
const isNegativeNumber = (value: FormulaLiteralValue) =>
	typeof value === 'number' && (value < 0 || Object.is(value, -0));

function printNumber(value: number): string {
	return isNegativeNumber(value) ? `-${String(-value)}` : String(value);
}

// A negative literal prints as a negation, so it binds like one: (-2) ^ 2 keeps its parentheses.
function printLevel(node: FormulaAstNode): number {
	if (node.kind === 'conditional') return 1;
	if (node.kind === 'binary') return BINARY_LEVEL[node.operator];
	if (node.kind === 'unary') return 8;
	if (node.kind === 'literal' && isNegativeNumber(node.value)) return 8;
	return 10;
}

const UNARY_TEXT = { positive: '+', negative: '-', not: 'not ' } as const;
const BINARY_TEXT: Record<FormulaBinaryOperator, string> = {
	add: '+',
	subtract: '-',
	multiply: '*',
	divide: '/',
	modulo: '%',
	power: '^',
	equal: '==',
	'not-equal': '!=',
	'less-than': '<',
	'less-than-or-equal': '<=',
	'greater-than': '>',
	'greater-than-or-equal': '>=',
	and: 'and',
	or: 'or'
};

const wrap = (text: string, when: boolean) => (when ? `(${text})` : text);

export function printFormula(node: FormulaAstNode): string {
	switch (node.kind) {
		case 'literal': {
			const v = node.value;
			if (v === null) return 'null';
			if (typeof v === 'boolean') return v ? 'true' : 'false';
			if (typeof v === 'number') return printNumber(v);
			return formulaStringLiteral(v);
		}
		case 'property':
			return `prop(${formulaStringLiteral(node.propertyName)})`;
		case 'variable':
			return node.name;
		case 'list':
			return `[${node.items.map(printFormula).join(', ')}]`;
		case 'call':
			return `${node.functionName}(${node.arguments.map(printFormula).join(', ')})`;
		case 'unary':
			return UNARY_TEXT[node.operator] + wrap(printFormula(node.operand), printLevel(node.operand) < 8);
		case 'binary': {
			const level = BINARY_LEVEL[node.operator];
			const rightAssociative = node.operator === 'power';
			const needs = (child: FormulaAstNode, onRight: boolean) => {
				const childLevel = printLevel(child);
				if (childLevel < level) return true;
				return child.kind === 'binary' && childLevel === level && onRight !== rightAssociative;
			};
			return `${wrap(printFormula(node.left), needs(node.left, false))} ${BINARY_TEXT[node.operator]} ${wrap(
				printFormula(node.right),
				needs(node.right, true)
			)}`;
		}
		case 'conditional':
			return `${wrap(printFormula(node.condition), node.condition.kind === 'conditional')} ? ${printFormula(
				node.whenTrue
			)} : ${printFormula(node.whenFalse)}`;
	}
}

export function collectFormulaDependencies(node: FormulaAstNode): string[] {
	const seen = new Set<string>();
	const walk = (n: FormulaAstNode) => {
		if (n.kind === 'property') seen.add(n.propertyId);
		for (const [, child] of formulaChildren(n)) walk(child);
	};
	walk(node);
	return [...seen];
}

/* ---------------------------------------------------------------- type checker */

const UNKNOWN: FormulaValueType = { kind: 'unknown' };
const EMPTY: FormulaValueType = { kind: 'empty' };
const BOOLEAN: FormulaValueType = { kind: 'boolean' };
const NUMBER: FormulaValueType = { kind: 'number' };
const TEXT: FormulaValueType = { kind: 'text' };
const DATE: FormulaValueType = { kind: 'date' };
const listOf = (element: FormulaValueType): FormulaValueType => ({ kind: 'list', element });

export function formulaTypeName(type: FormulaValueType): string {
	return type.kind === 'list' ? `list of ${formulaTypeName(type.element)}` : type.kind;
}

export function formulaTypesEqual(a: FormulaValueType, b: FormulaValueType): boolean {
	if (a.kind !== b.kind) return false;
	return a.kind === 'list' && b.kind === 'list' ? formulaTypesEqual(a.element, b.element) : true;
}

export function formulaPropertyType(property: FormulaPropertyInput): FormulaValueType {
	switch (property.type) {
		case 'text':
		case 'url':
		case 'select':
		case 'status':
			return TEXT;
		case 'number':
		case 'time':
		case 'rating':
			return NUMBER;
		case 'date':
		case 'calendar':
			return DATE;
		case 'boolean':
			return BOOLEAN;
		case 'multi-select':
		case 'tags':
		case 'relation':
			return listOf(TEXT);
		case 'rollup': {
			const output = property.config?.rollupOutputType;
			if (output === 'number') return NUMBER;
			if (output === 'date') return DATE;
			if (output === 'list') return listOf(UNKNOWN);
			return UNKNOWN;
		}
		case 'formula':
			return property.config?.formula?.outputType ?? UNKNOWN;
		default:
			return UNKNOWN;
	}
}

const LIST_CALLBACKS = new Set(['map', 'filter', 'find', 'findIndex', 'some', 'every']);

class TypeChecker {
	readonly diagnostics: FormulaDiagnostic[] = [];
	readonly #properties = new Map<string, FormulaPropertyInput>();
	// Types of subtrees checked with no names bound; only a graph's per-node typing keeps one.
	readonly #memo: WeakMap<FormulaAstNode, FormulaValueType> | undefined;

	constructor(properties: readonly FormulaPropertyInput[], memoize = false) {
		for (const p of properties) if (!this.#properties.has(p.id)) this.#properties.set(p.id, p);
		this.#memo = memoize ? new WeakMap() : undefined;
	}

	#mismatch(label: string, expected: string, actual: FormulaValueType, at: FormulaAstNode) {
		this.diagnostics.push(
			diagnostic(
				'type-mismatch',
				`${label} expects ${expected}, but this expression returns ${formulaTypeName(actual)}.`,
				at.span
			)
		);
	}

	#expect(expected: FormulaCatalogType, actual: FormulaValueType, label: string, at: FormulaAstNode) {
		if (expected === 'any' || expected === 'same' || expected === 'element') return;
		if (actual.kind === 'unknown' || actual.kind === 'empty') return;
		const matches =
			expected === 'list'
				? actual.kind === 'list'
				: expected === 'date-range'
					? actual.kind === 'date-range' || actual.kind === 'date'
					: actual.kind === expected;
		if (!matches) this.#mismatch(label, expected, actual, at);
	}

	#merge(a: FormulaValueType, b: FormulaValueType, at: FormulaAstNode): FormulaValueType {
		if (formulaTypesEqual(a, b)) return a;
		if (a.kind === 'empty') return b;
		if (b.kind === 'empty') return a;
		if (a.kind === 'unknown' || b.kind === 'unknown') return UNKNOWN;
		if (a.kind === 'list' && b.kind === 'list') return listOf(this.#merge(a.element, b.element, at));
		this.diagnostics.push(
			diagnostic(
				'incompatible-branches',
				`Branches return incompatible ${formulaTypeName(a)} and ${formulaTypeName(b)} values.`,
				at.span,
				'Return the same value type from each branch.'
			)
		);
		return UNKNOWN;
	}

	check(node: FormulaAstNode, scope: ReadonlyMap<string, FormulaValueType>): FormulaValueType {
		if (!this.#memo || scope.size > 0) return this.#checkNode(node, scope);
		let type = this.#memo.get(node);
		if (!type) this.#memo.set(node, (type = this.#checkNode(node, scope)));
		return type;
	}

	#checkNode(node: FormulaAstNode, scope: ReadonlyMap<string, FormulaValueType>): FormulaValueType {
		switch (node.kind) {
			case 'literal':
				if (node.value === null) return EMPTY;
				if (typeof node.value === 'boolean') return BOOLEAN;
				return typeof node.value === 'number' ? NUMBER : TEXT;
			case 'property': {
				const property = this.#properties.get(node.propertyId);
				if (property) return formulaPropertyType(property);
				this.diagnostics.push(
					diagnostic(
						'stale-property-reference',
						`Referenced property ${JSON.stringify(node.propertyName)} no longer exists.`,
						node.span
					)
				);
				return UNKNOWN;
			}
			case 'variable': {
				const bound = scope.get(node.name);
				if (bound) return bound;
				this.diagnostics.push(
					diagnostic(
						'unknown-variable',
						`Unknown variable ${JSON.stringify(node.name)}.`,
						node.span,
						'Bind it with let()/lets(), or use current inside a list function.'
					)
				);
				return UNKNOWN;
			}
			case 'list': {
				let element = EMPTY;
				for (const item of node.items) element = this.#merge(element, this.check(item, scope), item);
				return listOf(element.kind === 'empty' ? UNKNOWN : element);
			}
			case 'unary': {
				const operand = this.check(node.operand, scope);
				if (node.operator === 'not') {
					this.#expect('boolean', operand, 'not', node.operand);
					return BOOLEAN;
				}
				this.#expect('number', operand, node.operator, node.operand);
				return NUMBER;
			}
			case 'binary':
				return this.#checkBinary(node, scope);
			case 'conditional': {
				this.#expect('boolean', this.check(node.condition, scope), 'Conditional', node.condition);
				const whenTrue = this.check(node.whenTrue, scope);
				const whenFalse = this.check(node.whenFalse, scope);
				return this.#merge(whenTrue, whenFalse, node);
			}
			case 'call':
				return this.#checkCall(node, scope);
		}
	}

	#checkBinary(
		node: Extract<FormulaAstNode, { kind: 'binary' }>,
		scope: ReadonlyMap<string, FormulaValueType>
	): FormulaValueType {
		const left = this.check(node.left, scope);
		const right = this.check(node.right, scope);
		const op = node.operator;
		switch (op) {
			case 'add':
				if (left.kind === 'number' && right.kind === 'number') return NUMBER;
				if (left.kind === 'unknown' || right.kind === 'unknown') return UNKNOWN;
				return TEXT;
			case 'subtract':
			case 'multiply':
			case 'divide':
			case 'modulo':
			case 'power':
				this.#expect('number', left, BINARY_TEXT[op], node.left);
				this.#expect('number', right, BINARY_TEXT[op], node.right);
				return NUMBER;
			case 'and':
			case 'or':
				this.#expect('boolean', left, op, node.left);
				this.#expect('boolean', right, op, node.right);
				return BOOLEAN;
			case 'equal':
			case 'not-equal': {
				const excused = (t: FormulaValueType) => t.kind === 'unknown' || t.kind === 'empty';
				if (!excused(left) && !excused(right) && !formulaTypesEqual(left, right)) {
					this.diagnostics.push(
						diagnostic(
							'incompatible-comparison',
							`Cannot compare ${formulaTypeName(left)} with ${formulaTypeName(right)}.`,
							node.span
						)
					);
				}
				return BOOLEAN;
			}
			default: {
				if (left.kind !== 'unknown' && right.kind !== 'unknown' && !formulaTypesEqual(left, right)) {
					this.diagnostics.push(
						diagnostic(
							'incompatible-comparison',
							`Cannot order ${formulaTypeName(left)} and ${formulaTypeName(right)} values.`,
							node.span
						)
					);
				}
				if (!['unknown', 'number', 'text', 'date'].includes(left.kind)) {
					this.diagnostics.push(
						diagnostic('unorderable-value', `${formulaTypeName(left)} values cannot be ordered.`, node.left.span)
					);
				}
				return BOOLEAN;
			}
		}
	}

	#checkCall(
		node: Extract<FormulaAstNode, { kind: 'call' }>,
		scope: ReadonlyMap<string, FormulaValueType>
	): FormulaValueType {
		const entry = findFormulaFunction(node.functionName);
		if (!entry) return UNKNOWN;
		const args = node.arguments;
		const name = entry.name;
		if (name === 'let') {
			if (args.length < 3) return UNKNOWN;
			const value = this.check(args[1], scope);
			const inner = new Map(scope);
			if (args[0].kind === 'variable') inner.set(args[0].name, value);
			return this.check(args[2], inner);
		}
		if (name === 'lets') {
			if (args.length === 0) return UNKNOWN;
			const inner = new Map(scope);
			for (let i = 0; i + 1 < args.length - 1; i += 2) {
				const value = this.check(args[i + 1], inner);
				const binding = args[i];
				if (binding.kind === 'variable') inner.set(binding.name, value);
			}
			return this.check(args[args.length - 1], inner);
		}
		if (name === 'if') {
			if (args.length < 3) return UNKNOWN;
			this.#expect('boolean', this.check(args[0], scope), 'if condition', args[0]);
			return this.#merge(this.check(args[1], scope), this.check(args[2], scope), node);
		}
		if (name === 'ifs') {
			if (args.length === 1) return this.check(args[0], scope);
			let output = EMPTY;
			for (let i = 0; i + 1 < args.length - 1; i += 2) {
				this.#expect('boolean', this.check(args[i], scope), 'ifs condition', args[i]);
				output = this.#merge(output, this.check(args[i + 1], scope), args[i + 1]);
			}
			if (args.length > 0) {
				const fallback = args[args.length - 1];
				output = this.#merge(output, this.check(fallback, scope), fallback);
			}
			return output.kind === 'empty' ? UNKNOWN : output;
		}
		if (LIST_CALLBACKS.has(name)) {
			if (args.length < 2) return UNKNOWN;
			const list = this.check(args[0], scope);
			this.#expect('list', list, name, args[0]);
			const element = list.kind === 'list' ? list.element : UNKNOWN;
			const inner = new Map(scope);
			inner.set('current', element);
			inner.set('index', NUMBER);
			const result = this.check(args[1], inner);
			if (name !== 'map') this.#expect('boolean', result, `${name} condition`, args[1]);
			if (name === 'map') return listOf(result);
			if (name === 'filter') return listOf(element);
			if (name === 'find') return element;
			if (name === 'findIndex') return NUMBER;
			return BOOLEAN;
		}
		const types = args.map((arg) => this.check(arg, scope));
		if (name === 'sum' || name === 'mean' || name === 'median') {
			const numeric = (t: FormulaValueType) => t.kind === 'number' || t.kind === 'unknown' || t.kind === 'empty';
			types.forEach((t, i) => {
				if (numeric(t) || (t.kind === 'list' && numeric(t.element))) return;
				this.diagnostics.push(
					diagnostic(
						'type-mismatch',
						`${name} expects numbers or lists of numbers, but this argument returns ${formulaTypeName(t)}.`,
						args[i].span
					)
				);
			});
			return NUMBER;
		}
		const parameters = entry.parameters;
		if (parameters.length > 0) {
			types.forEach((t, i) => {
				const parameter = parameters[Math.min(i, parameters.length - 1)];
				this.#expect(parameter.type, t, `${name} ${parameter.name}`, args[i]);
			});
		}
		const first = types[0];
		const firstList = first?.kind === 'list' ? first : undefined;
		if ((name === 'first' || name === 'last' || name === 'at') && firstList) return firstList.element;
		if (['slice', 'concat', 'unique', 'reverse', 'sort'].includes(name) && firstList) return firstList;
		if (name === 'flat' && firstList) return firstList.element.kind === 'list' ? firstList.element : firstList;
		if (name === 'split' || name === 'match') return listOf(TEXT);
		if (name === 'range') return listOf(NUMBER);
		switch (entry.returnType) {
			case 'list':
				return listOf(UNKNOWN);
			case 'same':
				return first ?? UNKNOWN;
			case 'element':
				return firstList ? firstList.element : UNKNOWN;
			case 'any':
				return UNKNOWN;
			default:
				return { kind: entry.returnType } as FormulaValueType;
		}
	}
}

export function inferFormulaType(
	ast: FormulaAstNode,
	properties: readonly FormulaPropertyInput[]
): FormulaTypeInferenceResult {
	const checker = new TypeChecker(properties);
	const outputType = checker.check(ast, new Map());
	return { outputType, diagnostics: checker.diagnostics };
}

/**
 * The output type of any subtree on its own (names bound above it are unknown there), as
 * `inferFormulaType` gives it; subtrees already typed through this cache are not walked again.
 */
export function createFormulaSubtreeTypes(
	properties: readonly FormulaPropertyInput[]
): (node: FormulaAstNode) => FormulaValueType {
	const checker = new TypeChecker(properties, true);
	const empty = new Map<string, FormulaValueType>();
	return (node) => {
		const type = checker.check(node, empty);
		checker.diagnostics.length = 0;
		return type;
	};
}

/* ---------------------------------------------------------------- pipeline */

/** Lexes, parses, normalises and assigns ids, without the type check: the tree, or the diagnostics that refuse it. */
export function parseFormulaTree(
	source: string,
	properties: readonly FormulaPropertyInput[]
): { ast?: FormulaAstNode; diagnostics: FormulaDiagnostic[] } {
	const lexed = tokenizeFormula(source);
	const parser = new FormulaParser(lexed.tokens);
	let ast = parser.parse();
	const diagnostics = [...lexed.diagnostics, ...parser.diagnostics];
	if (diagnostics.length > 0) return { diagnostics };
	ast = normalize(ast, properties, diagnostics);
	if (diagnostics.length > 0) return { diagnostics };
	assignFormulaIds(ast);
	return { ast, diagnostics };
}

export function parseFormula(source: string, properties: readonly FormulaPropertyInput[]): FormulaParseResult {
	const first = parseFormulaTree(source, properties);
	if (!first.ast) return { ok: false, diagnostics: first.diagnostics };
	const checked = inferFormulaType(first.ast, properties);
	if (checked.diagnostics.length > 0) return { ok: false, diagnostics: checked.diagnostics };
	const canonicalSource = printFormula(first.ast);
	const second = parseFormulaTree(canonicalSource, properties);
	if (!second.ast) return { ok: false, diagnostics: second.diagnostics };
	return {
		ok: true,
		ast: second.ast,
		canonicalSource,
		dependencies: collectFormulaDependencies(second.ast),
		outputType: checked.outputType,
		diagnostics: []
	};
}
