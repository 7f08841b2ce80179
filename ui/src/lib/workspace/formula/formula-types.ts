// The JSON forms of formula trees, values, results, diagnostics and definitions, as the core reads and writes them.

export interface FormulaSourceSpan {
	start: number;
	end: number;
}

export type FormulaValueType =
	| { kind: 'unknown' }
	| { kind: 'empty' }
	| { kind: 'boolean' }
	| { kind: 'number' }
	| { kind: 'text' }
	| { kind: 'date' }
	| { kind: 'date-range' }
	| { kind: 'list'; element: FormulaValueType };

export type FormulaValueKind = FormulaValueType['kind'];

export type FormulaUnaryOperator = 'positive' | 'negative' | 'not';

export type FormulaBinaryOperator =
	| 'add'
	| 'subtract'
	| 'multiply'
	| 'divide'
	| 'modulo'
	| 'power'
	| 'equal'
	| 'not-equal'
	| 'less-than'
	| 'less-than-or-equal'
	| 'greater-than'
	| 'greater-than-or-equal'
	| 'and'
	| 'or';

export type FormulaLiteralValue = null | boolean | number | string;

interface NodeBase {
	id: string;
	span: FormulaSourceSpan;
}

export interface FormulaLiteralNode extends NodeBase {
	kind: 'literal';
	value: FormulaLiteralValue;
}
export interface FormulaListNode extends NodeBase {
	kind: 'list';
	items: FormulaAstNode[];
}
export interface FormulaPropertyNode extends NodeBase {
	kind: 'property';
	propertyId: string;
	propertyName: string;
}
export interface FormulaVariableNode extends NodeBase {
	kind: 'variable';
	name: string;
}
export interface FormulaUnaryNode extends NodeBase {
	kind: 'unary';
	operator: FormulaUnaryOperator;
	operand: FormulaAstNode;
}
export interface FormulaBinaryNode extends NodeBase {
	kind: 'binary';
	operator: FormulaBinaryOperator;
	left: FormulaAstNode;
	right: FormulaAstNode;
}
export interface FormulaConditionalNode extends NodeBase {
	kind: 'conditional';
	condition: FormulaAstNode;
	whenTrue: FormulaAstNode;
	whenFalse: FormulaAstNode;
}
export interface FormulaCallNode extends NodeBase {
	kind: 'call';
	functionName: string;
	arguments: FormulaAstNode[];
}

export type FormulaAstNode =
	| FormulaLiteralNode
	| FormulaListNode
	| FormulaPropertyNode
	| FormulaVariableNode
	| FormulaUnaryNode
	| FormulaBinaryNode
	| FormulaConditionalNode
	| FormulaCallNode;

export type FormulaRichTextColor =
	| 'default'
	| 'gray'
	| 'brown'
	| 'orange'
	| 'yellow'
	| 'green'
	| 'blue'
	| 'purple'
	| 'pink'
	| 'red';

export interface FormulaRichTextStyle {
	bold?: boolean;
	italic?: boolean;
	underline?: boolean;
	strikethrough?: boolean;
	code?: boolean;
	color?: FormulaRichTextColor | null;
	background?: FormulaRichTextColor | null;
}

export interface FormulaRichTextSpan {
	text: string;
	style?: FormulaRichTextStyle | null;
	href?: string | null;
}

/** A computed value; the core leaves out `spans` for plain text and `end` for a single date. */
export type FormulaValue =
	| { kind: 'empty' }
	| { kind: 'boolean'; value: boolean }
	| { kind: 'number'; value: number }
	| { kind: 'text'; value: string; spans?: FormulaRichTextSpan[] }
	| { kind: 'date'; start: number; end?: number | null; includeTime?: boolean }
	| { kind: 'list'; items: FormulaValue[] };

export type FormulaDiagnosticSeverity = 'error' | 'warning' | 'info';

export interface FormulaDiagnostic {
	code: string;
	severity: FormulaDiagnosticSeverity;
	message: string;
	span: FormulaSourceSpan;
	suggestion?: string;
}

export type FormulaEvaluationResult =
	| { status: 'ready'; value: FormulaValue; valueType?: FormulaValueType; dependencies?: string[] }
	| { status: 'pending' }
	| { status: 'error'; code: string; message: string; diagnostics?: FormulaDiagnostic[] };

export interface FormulaGraphPosition {
	x: number;
	y: number;
}

export interface FormulaGraphViewport {
	x: number;
	y: number;
	zoom: number;
}

export const FORMULA_LANGUAGE_VERSION = 1;
export const DEFAULT_FORMULA_VIEWPORT: FormulaGraphViewport = { x: 0, y: 0, zoom: 1 };

export interface FormulaDefinition {
	version: number;
	source: string;
	ast: FormulaAstNode;
	outputType: FormulaValueType;
	dependencies: string[];
	layout?: Record<string, FormulaGraphPosition>;
	viewport?: FormulaGraphViewport | null;
}

/** What the parser and checker read of a property; the workspace's property record satisfies it. */
export interface FormulaPropertyInput {
	id: string;
	name: string;
	displayName?: string | null;
	type: string;
	config?: {
		rollupOutputType?: string | null;
		formula?: { outputType?: FormulaValueType | null } | null;
	} | null;
}
