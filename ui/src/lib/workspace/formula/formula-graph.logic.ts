// The node-graph view of a formula tree: projection with automatic layout, palette nodes, port upkeep and the way back.
import {
	findFormulaFunction,
	type FormulaCatalogType,
	type FormulaFunctionDefinition,
	type FormulaOperatorName
} from './formula-catalog.data';
import { createFormulaSubtreeTypes, formulaChildren, inferFormulaType } from './formula-parser.logic';
import type {
	FormulaAstNode,
	FormulaBinaryOperator,
	FormulaGraphPosition,
	FormulaLiteralValue,
	FormulaPropertyInput,
	FormulaUnaryOperator,
	FormulaValueKind,
	FormulaValueType
} from './formula-types';

export const FORMULA_OUTPUT_NODE_ID = 'formula.output';
const OUTPUT_HANDLE = 'input-result';
const COLUMN_WIDTH = 260;
const ROW_HEIGHT = 112;
const NODE_WIDTH = 208;

/** A generous guess at a drawn node's height: header, input rows, control and output row. */
const estimatedNodeHeight = (data: FormulaGraphNodeData): number => 30 + 24 * data.inputs.length + 44 + 24;

/** Where a drawn node's handles sit: input rows below the header on the left, the output at the bottom right. */
function estimatedHandles(data: FormulaGraphNodeData, height: number): FormulaFlowHandle[] {
	const half = HANDLE_SIZE / 2;
	const inputs = data.inputs.map((port, i): FormulaFlowHandle => ({
		id: port.id,
		type: 'target',
		position: 'left',
		x: -half,
		y: 30 + 24 * i + 12 - half,
		width: HANDLE_SIZE,
		height: HANDLE_SIZE
	}));
	return [...inputs, { id: 'output', type: 'source', position: 'right', x: NODE_WIDTH - half, y: height - 12 - half, width: HANDLE_SIZE, height: HANDLE_SIZE }];
}
const HANDLE_SIZE = 6;

export type FormulaGraphPortType = FormulaValueKind | 'any' | 'same' | 'element';
export type FormulaGraphLiteralKind = 'empty' | 'text' | 'number' | 'boolean';

export interface FormulaGraphInputPort {
	id: string;
	label: string;
	type: FormulaGraphPortType;
	required: boolean;
	dynamic: boolean;
}

export interface FormulaGraphPropertyOption {
	id: string;
	name: string;
	type: string;
}

export interface FormulaGraphNodeData {
	[key: string]: unknown;
	astId: string;
	kind: FormulaAstNode['kind'] | 'output';
	label: string;
	detail?: string;
	inputs: FormulaGraphInputPort[];
	outputType: FormulaGraphPortType;
	outputLabel: string;
	literalValue?: FormulaLiteralValue;
	propertyId?: string;
	propertyName?: string;
	propertyOptions?: FormulaGraphPropertyOption[];
	variableName?: string;
	unaryOperator?: FormulaUnaryOperator;
	binaryOperator?: FormulaBinaryOperator;
	functionName?: string;
}

export interface FormulaFlowNode {
	id: string;
	type: 'formula';
	position: FormulaGraphPosition;
	selected: boolean;
	data: FormulaGraphNodeData;
	ariaLabel: string;
	draggable?: boolean;
	deletable?: boolean;
	selectable?: boolean;
	/** A size until the canvas measures the node, so it can leave nodes out of view undrawn. */
	initialWidth?: number;
	initialHeight?: number;
	/** Handle places until the canvas measures the node; without them it draws every node once to find them. */
	handles?: FormulaFlowHandle[];
	/** Set by the canvas once it has drawn the node. */
	measured?: { width?: number; height?: number };
}

export interface FormulaFlowHandle {
	id: string;
	type: 'source' | 'target';
	position: 'left' | 'right';
	x: number;
	y: number;
	width: number;
	height: number;
}

/** Nodes the canvas has drawn keep the handles it measured: estimated ones would replace them. */
export function dropEstimatedHandles(nodes: FormulaFlowNode[]): FormulaFlowNode[] {
	if (!nodes.some((n) => n.handles && n.measured)) return nodes;
	return nodes.map((n) => {
		if (!n.handles || !n.measured) return n;
		const { handles: _estimated, ...drawn } = n;
		return drawn;
	});
}

export interface FormulaFlowEdge {
	id: string;
	type: 'smoothstep';
	source: string;
	sourceHandle: 'output';
	target: string;
	targetHandle: string;
	selectable: true;
	deletable: true;
	focusable: true;
	selected: boolean;
	ariaLabel: string;
	data: { inputIndex: number; inputLabel: string };
}

export type FormulaGraphNodeTemplate =
	| { kind: 'literal'; literalKind: FormulaGraphLiteralKind }
	| { kind: 'property'; property: FormulaPropertyInput }
	| { kind: 'variable'; name: string }
	| { kind: 'list' }
	| { kind: 'function'; definition: FormulaFunctionDefinition }
	| { kind: 'operator'; operator: FormulaOperatorName };

export type FormulaGraphFailureCode =
	| 'missing-output'
	| 'graph-cycle'
	| 'missing-node'
	| 'missing-input'
	| 'input-gap'
	| 'invalid-node';

export type FormulaGraphBuildResult =
	| { ok: true; ast: FormulaAstNode; treeIds: Map<string, string> }
	| { ok: false; code: FormulaGraphFailureCode; message: string };

/* ---------------------------------------------------------------- labels, ports and types */

const BINARY_LABEL: Record<FormulaBinaryOperator, string> = {
	add: '+',
	subtract: '−',
	multiply: '×',
	divide: '÷',
	modulo: '%',
	power: '^',
	equal: '=',
	'not-equal': '≠',
	'less-than': '<',
	'less-than-or-equal': '≤',
	'greater-than': '>',
	'greater-than-or-equal': '≥',
	and: 'AND',
	or: 'OR'
};
const UNARY_LABEL: Record<FormulaUnaryOperator, string> = { positive: 'Positive', negative: 'Negative', not: 'NOT' };
const NUMERIC_BINARY = new Set<FormulaBinaryOperator>(['subtract', 'multiply', 'divide', 'modulo', 'power']);

function heading(node: FormulaAstNode): { label: string; detail?: string } {
	switch (node.kind) {
		case 'literal': {
			const v = node.value;
			if (v === null) return { label: 'Empty', detail: 'null' };
			if (typeof v === 'string') return { label: 'Text', detail: v };
			return { label: typeof v === 'number' ? 'Number' : 'Boolean', detail: String(v) };
		}
		case 'property':
			return { label: 'Property', detail: node.propertyName };
		case 'variable':
			return { label: 'Variable', detail: node.name };
		case 'list':
			return { label: 'List', detail: `${node.items.length} ${node.items.length === 1 ? 'item' : 'items'}` };
		case 'unary':
			return { label: UNARY_LABEL[node.operator] };
		case 'binary':
			return { label: BINARY_LABEL[node.operator] };
		case 'conditional':
			return { label: 'Conditional', detail: 'if / else' };
		case 'call':
			return { label: node.functionName, detail: 'Function' };
	}
}

const accessibleLabel = (label: string, detail?: string) => (detail ? `${label}: ${detail}` : label);

function humanize(name: string): string {
	const spaced = name.replace(/([a-z])([A-Z])/g, '$1 $2');
	return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

function pairLabel(first: string, last: string, i: number): string {
	if (i === 0) return `${first} 1`;
	if (i % 2 === 0) return `${first} ${i / 2 + 1} or ${last}`;
	return `Value ${(i + 1) / 2}`;
}

function callPortLabel(definition: FormulaFunctionDefinition, i: number): string {
	if (definition.name === 'ifs') return pairLabel('Condition', 'fallback', i);
	if (definition.name === 'lets') return pairLabel('Name', 'expression', i);
	const parameters = definition.parameters;
	if (parameters.length === 0) return `Argument ${i + 1}`;
	const at = Math.min(i, parameters.length - 1);
	const parameter = parameters[at];
	const base = humanize(parameter.name);
	if (parameter.repeating) {
		const firstRepeating = parameters.findIndex((p) => p.repeating);
		return `${base} ${i - firstRepeating + 1}`;
	}
	return parameter.optional ? `${base} (optional)` : base;
}

function callPorts(definition: FormulaFunctionDefinition, count: number): FormulaGraphInputPort[] {
	const parameters = definition.parameters;
	const unbounded = definition.maxArguments === undefined;
	return Array.from({ length: count }, (_, i) => ({
		id: `input-${i}`,
		label: callPortLabel(definition, i),
		type: (parameters.length > 0 ? parameters[Math.min(i, parameters.length - 1)].type : 'any') as FormulaCatalogType,
		required: i < definition.minArguments,
		dynamic: unbounded && i === count - 1 && i >= definition.minArguments
	}));
}

function listPorts(count: number): FormulaGraphInputPort[] {
	return Array.from({ length: count }, (_, i) => ({
		id: `input-${i}`,
		label: `Item ${i + 1}`,
		type: 'any',
		required: false,
		dynamic: i === count - 1
	}));
}

function inputPorts(node: FormulaAstNode): FormulaGraphInputPort[] {
	const port = (i: number, label: string, type: FormulaGraphPortType): FormulaGraphInputPort => ({
		id: `input-${i}`,
		label,
		type,
		required: true,
		dynamic: false
	});
	switch (node.kind) {
		case 'list':
			return listPorts(node.items.length + 1);
		case 'unary':
			return [port(0, 'Value', node.operator === 'not' ? 'boolean' : 'number')];
		case 'binary': {
			const type = NUMERIC_BINARY.has(node.operator)
				? 'number'
				: node.operator === 'and' || node.operator === 'or'
					? 'boolean'
					: 'any';
			return [port(0, 'Left', type), port(1, 'Right', type)];
		}
		case 'conditional':
			return [port(0, 'Condition', 'boolean'), port(1, 'When true', 'same'), port(2, 'When false', 'same')];
		case 'call': {
			const definition = findFormulaFunction(node.functionName);
			const argc = node.arguments.length;
			if (!definition) {
				return node.arguments.map((_, i) => ({ ...port(i, `Argument ${i + 1}`, 'any'), required: false }));
			}
			const count =
				definition.maxArguments === undefined
					? Math.max(definition.minArguments, argc) + 1
					: Math.max(argc, definition.parameters.length);
			return callPorts(definition, count);
		}
		default:
			return [];
	}
}

/** The label of the wire from each child, in child order. */
function childEdgeLabels(node: FormulaAstNode): string[] {
	switch (node.kind) {
		case 'list':
			return node.items.map((_, i) => `Item ${i + 1}`);
		case 'unary':
			return ['Value'];
		case 'binary':
			return ['Left', 'Right'];
		case 'conditional':
			return ['Condition', 'True', 'False'];
		case 'call': {
			const parameters = findFormulaFunction(node.functionName)?.parameters ?? [];
			return node.arguments.map((_, i) =>
				parameters.length > 0 ? parameters[Math.min(i, parameters.length - 1)].name : `Argument ${i + 1}`
			);
		}
		default:
			return [];
	}
}

const PORT_LABELS: Record<FormulaGraphPortType, string> = {
	boolean: 'Boolean',
	number: 'Number',
	text: 'Text',
	date: 'Date',
	'date-range': 'Date range',
	list: 'List',
	empty: 'Empty',
	element: 'List item',
	same: 'Matching value',
	any: 'Any',
	unknown: 'Unknown'
};
const PORT_COLORS: Record<FormulaGraphPortType, string> = {
	boolean: 'var(--option-green)',
	number: 'var(--option-blue)',
	text: 'var(--option-pink)',
	date: 'var(--option-orange)',
	'date-range': 'var(--option-yellow)',
	list: 'var(--option-purple)',
	empty: 'var(--option-gray)',
	element: 'var(--option-cyan)',
	same: 'var(--accent-secondary)',
	any: 'var(--accent-primary)',
	unknown: 'var(--text-tertiary)'
};

export const formulaGraphPortTypeLabel = (type: FormulaGraphPortType) => PORT_LABELS[type];
export const formulaGraphPortColor = (type: FormulaGraphPortType) => PORT_COLORS[type];

export function formulaGraphPortTypesCompatible(source: FormulaGraphPortType, target: FormulaGraphPortType): boolean {
	if (target === 'any' || target === 'same' || target === 'element' || target === 'unknown') return true;
	if (source === 'unknown' || source === 'empty') return true;
	if (target === 'date-range') return source === 'date' || source === 'date-range';
	return source === target;
}

export function formulaGraphInputIndex(handle: string | null | undefined): number | undefined {
	const match = /^input-([0-9]+)$/.exec(handle ?? '');
	if (!match) return undefined;
	const index = Number(match[1]);
	return Number.isSafeInteger(index) ? index : undefined;
}

/* ---------------------------------------------------------------- projection */

function propertyOptions(properties: readonly FormulaPropertyInput[]): FormulaGraphPropertyOption[] {
	return properties.map((p) => ({ id: p.id, name: p.displayName ?? p.name, type: p.type }));
}

function nodeData(
	node: FormulaAstNode,
	astId: string,
	typeOf: (node: FormulaAstNode) => FormulaValueType,
	options: () => FormulaGraphPropertyOption[]
): FormulaGraphNodeData {
	const { label, detail } = heading(node);
	const data: FormulaGraphNodeData = {
		astId,
		kind: node.kind,
		label,
		inputs: inputPorts(node),
		outputType: typeOf(node).kind,
		outputLabel: 'Result'
	};
	if (detail !== undefined) data.detail = detail;
	switch (node.kind) {
		case 'literal':
			data.literalValue = node.value;
			break;
		case 'property':
			data.propertyId = node.propertyId;
			data.propertyName = node.propertyName;
			data.propertyOptions = options();
			break;
		case 'variable':
			data.variableName = node.name;
			break;
		case 'unary':
			data.unaryOperator = node.operator;
			break;
		case 'binary':
			data.binaryOperator = node.operator;
			break;
		case 'call':
			data.functionName = node.functionName;
			break;
	}
	return data;
}

function outputNode(position: FormulaGraphPosition, selected: boolean): FormulaFlowNode {
	return {
		id: FORMULA_OUTPUT_NODE_ID,
		type: 'formula',
		position,
		selected,
		ariaLabel: 'Formula output',
		draggable: false,
		deletable: false,
		selectable: true,
		data: {
			astId: FORMULA_OUTPUT_NODE_ID,
			kind: 'output',
			label: 'Output',
			detail: 'Formula result',
			inputs: [{ id: OUTPUT_HANDLE, label: 'Formula', type: 'any', required: true, dynamic: false }],
			outputType: 'unknown',
			outputLabel: ''
		}
	};
}

export function projectFormulaAst(
	ast: FormulaAstNode,
	layout: Readonly<Record<string, FormulaGraphPosition>> | ReadonlyMap<string, FormulaGraphPosition>,
	selectedNodeId: string | null | undefined,
	selectedEdgeId: string | null | undefined,
	properties: readonly FormulaPropertyInput[]
): { nodes: FormulaFlowNode[]; edges: FormulaFlowEdge[] } {
	const stored = (id: string): FormulaGraphPosition | undefined =>
		layout instanceof Map ? layout.get(id) : Object.hasOwn(layout, id) ? (layout as Record<string, FormulaGraphPosition>)[id] : undefined;
	const height = (node: FormulaAstNode): number => {
		let h = 0;
		for (const [, child] of formulaChildren(node)) h = Math.max(h, height(child) + 1);
		return h;
	};
	const total = height(ast);
	const typeOf = createFormulaSubtreeTypes(properties);
	let options: FormulaGraphPropertyOption[] | undefined;
	const sharedOptions = () => (options ??= propertyOptions(properties));
	const nodes: FormulaFlowNode[] = [];
	const edges: FormulaFlowEdge[] = [];
	let leaves = 0;
	const visit = (node: FormulaAstNode, level: number): { position: FormulaGraphPosition; label: string } => {
		const children = formulaChildren(node);
		const placed = children.map(([, child]) => visit(child, level + 1));
		const data = nodeData(node, node.id, typeOf, sharedOptions);
		const defaultY =
			placed.length === 0 ? ROW_HEIGHT * leaves++ : placed.reduce((sum, p) => sum + p.position.y, 0) / placed.length;
		const position = stored(node.id) ?? { x: (total - level) * COLUMN_WIDTH, y: defaultY };
		const labels = childEdgeLabels(node);
		children.forEach(([, child], i) => {
			const id = `${child.id}->${node.id}:${i}`;
			edges.push({
				id,
				type: 'smoothstep',
				source: child.id,
				sourceHandle: 'output',
				target: node.id,
				targetHandle: `input-${i}`,
				selectable: true,
				deletable: true,
				focusable: true,
				selected: id === selectedEdgeId,
				ariaLabel: `${labels[i]} input to ${data.label}. Press Delete to disconnect.`,
				data: { inputIndex: i, inputLabel: labels[i] }
			});
		});
		nodes.push({
			id: node.id,
			type: 'formula',
			position: { x: position.x, y: position.y },
			selected: node.id === selectedNodeId,
			data,
			ariaLabel: accessibleLabel(data.label, data.detail),
			initialWidth: NODE_WIDTH,
			initialHeight: estimatedNodeHeight(data),
			handles: estimatedHandles(data, estimatedNodeHeight(data))
		});
		return { position, label: data.label };
	};
	const root = visit(ast, 0);
	nodes.push(
		outputNode({ x: (total + 1) * COLUMN_WIDTH, y: root.position.y }, selectedNodeId === FORMULA_OUTPUT_NODE_ID)
	);
	const rootEdgeId = `${ast.id}->${FORMULA_OUTPUT_NODE_ID}:result`;
	edges.push({
		id: rootEdgeId,
		type: 'smoothstep',
		source: ast.id,
		sourceHandle: 'output',
		target: FORMULA_OUTPUT_NODE_ID,
		targetHandle: OUTPUT_HANDLE,
		selectable: true,
		deletable: true,
		focusable: true,
		selected: rootEdgeId === selectedEdgeId,
		ariaLabel: 'Formula result. Press Delete to disconnect.',
		data: { inputIndex: 0, inputLabel: 'Formula' }
	});
	return { nodes, edges };
}

/* ---------------------------------------------------------------- palette nodes */

const LITERAL_DEFAULTS: Record<FormulaGraphLiteralKind, FormulaLiteralValue> = {
	empty: null,
	text: '',
	number: 0,
	boolean: false
};

function templateTree(id: string, template: FormulaGraphNodeTemplate): FormulaAstNode {
	const at = { start: 0, end: 0 };
	const blank = (suffix: string): FormulaAstNode => ({ kind: 'literal', id: id + suffix, span: at, value: null });
	switch (template.kind) {
		case 'literal':
			return { kind: 'literal', id, span: at, value: LITERAL_DEFAULTS[template.literalKind] };
		case 'property':
			return {
				kind: 'property',
				id,
				span: at,
				propertyId: template.property.id,
				propertyName: template.property.displayName ?? template.property.name
			};
		case 'variable':
			return { kind: 'variable', id, span: at, name: template.name };
		case 'list':
			return { kind: 'list', id, span: at, items: [] };
		case 'function':
			return { kind: 'call', id, span: at, functionName: template.definition.name, arguments: [] };
		case 'operator':
			if (template.operator === 'not') {
				return { kind: 'unary', id, span: at, operator: 'not', operand: blank('.operand') };
			}
			if (template.operator === 'conditional') {
				return {
					kind: 'conditional',
					id,
					span: at,
					condition: blank('.condition'),
					whenTrue: blank('.true'),
					whenFalse: blank('.false')
				};
			}
			return {
				kind: 'binary',
				id,
				span: at,
				operator: template.operator === 'comparison' ? 'equal' : template.operator,
				left: blank('.left'),
				right: blank('.right')
			};
	}
}

export function createFormulaGraphNode(
	nodeId: string,
	template: FormulaGraphNodeTemplate,
	position: FormulaGraphPosition,
	properties: readonly FormulaPropertyInput[]
): FormulaFlowNode {
	const tree = templateTree(nodeId, template);
	const data = nodeData(tree, nodeId, (n) => inferFormulaType(n, properties).outputType, () =>
		propertyOptions(properties)
	);
	if (template.kind === 'function' && template.definition.maxArguments === undefined) {
		data.inputs = data.inputs.slice(0, template.definition.minArguments);
	}
	return {
		id: nodeId,
		type: 'formula',
		position: { x: position.x, y: position.y },
		selected: true,
		data,
		ariaLabel: accessibleLabel(data.label, data.detail)
	};
}

/* ---------------------------------------------------------------- ports after wiring */

const portsEqual = (a: readonly FormulaGraphInputPort[], b: readonly FormulaGraphInputPort[]) =>
	a.length === b.length &&
	a.every(
		(p, i) =>
			p.id === b[i].id &&
			p.label === b[i].label &&
			p.type === b[i].type &&
			p.required === b[i].required &&
			p.dynamic === b[i].dynamic
	);

export function normalizeFormulaGraphInputs(
	nodes: readonly FormulaFlowNode[],
	edges: readonly FormulaFlowEdge[]
): FormulaFlowNode[] {
	const wired = new Map<string, Set<number>>();
	for (const edge of edges) {
		const index = formulaGraphInputIndex(edge.targetHandle);
		if (index === undefined) continue;
		let set = wired.get(edge.target);
		if (!set) wired.set(edge.target, (set = new Set()));
		set.add(index);
	}
	return nodes.map((node) => {
		const indexes = wired.get(node.id) ?? new Set<number>();
		const highest = indexes.size > 0 ? Math.max(...indexes) : -1;
		let ports: FormulaGraphInputPort[] | undefined;
		if (node.data.kind === 'list') {
			ports = listPorts(Math.max(1, highest + 2));
		} else if (node.data.kind === 'call') {
			const definition = findFormulaFunction(node.data.functionName ?? '');
			if (definition && definition.maxArguments === undefined) {
				let count = Math.max(definition.minArguments, highest + 1);
				let all = true;
				for (let i = 0; i < count; i++) if (!indexes.has(i)) all = false;
				if (count > 0 && all) count++;
				ports = callPorts(definition, count);
			}
		}
		if (!ports || portsEqual(ports, node.data.inputs)) return node;
		return { ...node, data: { ...node.data, inputs: ports } };
	});
}

/* ---------------------------------------------------------------- graph to tree */

class GraphFailure {
	constructor(
		readonly code: FormulaGraphFailureCode,
		readonly message: string
	) {}
}

export function formulaAstFromGraph(
	nodes: readonly FormulaFlowNode[],
	edges: readonly FormulaFlowEdge[]
): FormulaGraphBuildResult {
	const rootEdge = edges.find((e) => e.target === FORMULA_OUTPUT_NODE_ID && e.targetHandle === OUTPUT_HANDLE);
	if (!rootEdge) return { ok: false, code: 'missing-output', message: 'Connect one node to the Output node.' };
	const byId = new Map(nodes.map((n) => [n.id, n]));
	const treeIds = new Map<string, string>();
	const path = new Set<string>();
	const at = { start: 0, end: 0 };
	const build = (graphId: string, treeId: string): FormulaAstNode => {
		if (path.has(graphId)) throw new GraphFailure('graph-cycle', 'Formula graph connections cannot form a cycle.');
		const node = byId.get(graphId);
		if (!node || graphId === FORMULA_OUTPUT_NODE_ID || node.data.kind === 'output') {
			throw new GraphFailure('missing-node', 'A connected Formula node is no longer available.');
		}
		path.add(graphId);
		const data = node.data;
		const children: FormulaAstNode[] = [];
		const segment = (k: number): string => {
			switch (data.kind) {
				case 'list':
					return `item.${k}`;
				case 'unary':
					return 'operand';
				case 'binary':
					return k === 0 ? 'left' : 'right';
				case 'conditional':
					return ['condition', 'true', 'false'][k] ?? `argument.${k}`;
				default:
					return `argument.${k}`;
			}
		};
		let gap = false;
		for (const port of data.inputs) {
			const edge = edges.find((e) => e.target === graphId && e.targetHandle === port.id);
			if (!edge) {
				if (port.required) throw new GraphFailure('missing-input', `${data.label} needs its ${port.label} input.`);
				gap = true;
				continue;
			}
			if (gap) throw new GraphFailure('input-gap', `Wire ${data.label} inputs in order without gaps.`);
			children.push(build(edge.source, `${treeId}.${segment(children.length)}`));
		}
		path.delete(graphId);
		treeIds.set(graphId, treeId);
		const incomplete = () => new GraphFailure('invalid-node', 'The connected Formula graph is incomplete.');
		switch (data.kind) {
			case 'literal':
				return { kind: 'literal', id: treeId, span: at, value: data.literalValue ?? null };
			case 'property':
				if (!data.propertyId || data.propertyName === undefined) {
					throw new GraphFailure('invalid-node', 'Choose a property for the Property node.');
				}
				return { kind: 'property', id: treeId, span: at, propertyId: data.propertyId, propertyName: data.propertyName };
			case 'variable':
				return { kind: 'variable', id: treeId, span: at, name: data.variableName || 'current' };
			case 'list':
				return { kind: 'list', id: treeId, span: at, items: children };
			case 'unary':
				if (children.length !== 1) throw incomplete();
				return { kind: 'unary', id: treeId, span: at, operator: data.unaryOperator ?? 'not', operand: children[0] };
			case 'binary':
				if (children.length !== 2) throw incomplete();
				return {
					kind: 'binary',
					id: treeId,
					span: at,
					operator: data.binaryOperator ?? 'equal',
					left: children[0],
					right: children[1]
				};
			case 'conditional':
				if (children.length !== 3) throw incomplete();
				return {
					kind: 'conditional',
					id: treeId,
					span: at,
					condition: children[0],
					whenTrue: children[1],
					whenFalse: children[2]
				};
			case 'call':
				return { kind: 'call', id: treeId, span: at, functionName: data.functionName ?? '', arguments: children };
			default:
				throw incomplete();
		}
	};
	try {
		const ast = build(rootEdge.source, 'formula.root');
		return { ok: true, ast, treeIds };
	} catch (failure) {
		if (failure instanceof GraphFailure) return { ok: false, code: failure.code, message: failure.message };
		throw failure;
	}
}

/** The tree node with this id, in pre-order. */
export function findFormulaNode(ast: FormulaAstNode, id: string): FormulaAstNode | undefined {
	if (ast.id === id) return ast;
	for (const [, child] of formulaChildren(ast)) {
		const found = findFormulaNode(child, id);
		if (found) return found;
	}
	return undefined;
}

export function formulaGraphLayoutFromNodes(nodes: readonly FormulaFlowNode[]): Record<string, FormulaGraphPosition> {
	const layout: Record<string, FormulaGraphPosition> = {};
	for (const node of nodes) {
		if (node.id === FORMULA_OUTPUT_NODE_ID) continue;
		layout[node.data.astId] = { x: node.position.x, y: node.position.y };
	}
	return layout;
}
