// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { findFormulaFunction } from './formula-catalog.data';
import {
	FORMULA_OUTPUT_NODE_ID,
	createFormulaGraphNode,
	dropEstimatedHandles,
	findFormulaNode,
	formulaAstFromGraph,
	formulaGraphInputIndex,
	formulaGraphLayoutFromNodes,
	formulaGraphPortTypesCompatible,
	normalizeFormulaGraphInputs,
	projectFormulaAst,
	type FormulaFlowEdge,
	type FormulaFlowNode
} from './formula-graph.logic';
import { parseFormula, printFormula } from './formula-parser.logic';
import type { FormulaAstNode, FormulaPropertyInput } from './formula-types';

const PROPERTIES: FormulaPropertyInput[] = [
	{ id: 'price', name: 'price', displayName: 'Price', type: 'number' },
	{ id: 'tags', name: 'tags', displayName: 'Tags', type: 'tags' }
];

function tree(source: string): FormulaAstNode {
	const result = parseFormula(source, PROPERTIES);
	if (!result.ok) throw new Error(JSON.stringify(result.diagnostics));
	return result.ast;
}

const project = (source: string, layout = {}) => projectFormulaAst(tree(source), layout, null, null, PROPERTIES);

function edge(source: string, target: string, index: number | 'result'): FormulaFlowEdge {
	return {
		id: `${source}->${target}:${index}`,
		type: 'smoothstep',
		source,
		sourceHandle: 'output',
		target,
		targetHandle: index === 'result' ? 'input-result' : `input-${index}`,
		selectable: true,
		deletable: true,
		focusable: true,
		selected: false,
		ariaLabel: '',
		data: { inputIndex: index === 'result' ? 0 : index, inputLabel: '' }
	};
}

function literal(id: string, value: number): FormulaFlowNode {
	const node = createFormulaGraphNode(id, { kind: 'literal', literalKind: 'number' }, { x: 0, y: 0 }, []);
	return { ...node, data: { ...node.data, literalValue: value } };
}

describe('projectFormulaAst', () => {
	it('lays out 1 + 2 with the Output node to the right of the root', () => {
		const { nodes, edges } = project('1 + 2');
		expect(nodes.map((n) => [n.id, n.position.x, n.position.y])).toEqual([
			['formula.root.left', 0, 0],
			['formula.root.right', 0, 112],
			['formula.root', 260, 56],
			[FORMULA_OUTPUT_NODE_ID, 520, 56]
		]);
		expect(edges.map((e) => [e.id, e.targetHandle, e.ariaLabel])).toEqual([
			['formula.root.left->formula.root:0', 'input-0', 'Left input to +. Press Delete to disconnect.'],
			['formula.root.right->formula.root:1', 'input-1', 'Right input to +. Press Delete to disconnect.'],
			['formula.root->formula.output:result', 'input-result', 'Formula result. Press Delete to disconnect.']
		]);
		const output = nodes[3];
		expect(output).toMatchObject({ draggable: false, deletable: false, selectable: true, ariaLabel: 'Formula output' });
		expect(nodes[0]).toMatchObject({ ariaLabel: 'Number: 1', data: { outputType: 'number', literalValue: 1 } });
	});

	it('moves only the stored node, with the Output node following the root', () => {
		const { nodes } = project('1 + 2', { 'formula.root': { x: 900, y: -40 }, [FORMULA_OUTPUT_NODE_ID]: { x: 1, y: 1 } });
		expect(nodes.map((n) => [n.position.x, n.position.y])).toEqual([
			[0, 0],
			[0, 112],
			[900, -40],
			[520, -40]
		]);
	});

	it('types each node by its own subtree, leaving names bound outside it unknown', () => {
		const { nodes } = project('map(prop("Tags"), current + "!")');
		const byId = new Map(nodes.map((n) => [n.id, n.data]));
		expect(byId.get('formula.root')!.outputType).toBe('list');
		expect(byId.get('formula.root.argument.0')!.outputType).toBe('list');
		expect(byId.get('formula.root.argument.1')!.outputType).toBe('unknown');
		expect(byId.get('formula.root.argument.0')!.propertyOptions).toEqual([
			{ id: 'price', name: 'Price', type: 'number' },
			{ id: 'tags', name: 'Tags', type: 'tags' }
		]);
	});

	it('gives call ports from the catalogue', () => {
		const ports = (source: string) =>
			project(source).nodes.find((n) => n.id === 'formula.root')!.data.inputs.map((p) => [p.label, p.type, p.required, p.dynamic]);
		expect(ports('sum(1, 2)')).toEqual([
			['Number Or List', 'any', true, false],
			['More 1', 'any', false, false],
			['More 2', 'any', false, true]
		]);
		expect(ports('ifs(true, 1, 2)')).toEqual([
			['Condition 1', 'boolean', true, false],
			['Value 1', 'any', true, false],
			['Condition 2 or fallback', 'any', true, false],
			['Value 2', 'any', false, true]
		]);
		expect(ports('formatNumber(1)')).toEqual([
			['Number', 'number', true, false],
			['Decimals (optional)', 'number', false, false]
		]);
		expect(ports('if(true, 1, 2)')).toEqual([
			['Condition', 'boolean', true, false],
			['When True', 'any', true, false],
			['When False', 'any', true, false]
		]);
	});
});

describe('handles before the canvas has drawn a node', () => {
	it('every projected node but the output names a handle for each wire into or out of it', () => {
		const { nodes, edges } = project('1 + 2');
		const named = new Set(nodes.flatMap((n) => (n.handles ?? []).map((h) => `${n.id}/${h.type}/${h.id}`)));
		const wired = edges.flatMap((e) => [`${e.source}/source/${e.sourceHandle}`, `${e.target}/target/${e.targetHandle}`]);
		expect(wired.filter((w) => !named.has(w) && !w.startsWith(FORMULA_OUTPUT_NODE_ID))).toEqual([]);
	});

	it('a drawn node keeps what the canvas measured; undrawn ones keep their estimates', () => {
		const [left, right] = project('1 + 2').nodes;
		const drawn = { ...left, measured: { width: 208, height: 120 } };
		const [kept, untouched] = dropEstimatedHandles([drawn, right]);
		expect(kept.handles).toBeUndefined();
		expect(kept.measured).toEqual({ width: 208, height: 120 });
		expect(untouched).toBe(right);
		const none = [right];
		expect(dropEstimatedHandles(none)).toBe(none);
	});
});

describe('palette nodes and ports after wiring', () => {
	it('starts a sum with one required port and grows a dynamic one when it is wired', () => {
		const sum = createFormulaGraphNode('n1', { kind: 'function', definition: findFormulaFunction('sum')! }, { x: 5, y: 6 }, []);
		expect(sum.selected).toBe(true);
		expect(sum.data.inputs.map((p) => [p.id, p.required, p.dynamic])).toEqual([['input-0', true, false]]);
		const [grown] = normalizeFormulaGraphInputs([sum], [edge('x', 'n1', 0)]);
		expect(grown.data.inputs.map((p) => [p.id, p.label, p.required, p.dynamic])).toEqual([
			['input-0', 'Number Or List', true, false],
			['input-1', 'More 1', false, true]
		]);
		expect(normalizeFormulaGraphInputs([grown], [edge('x', 'n1', 0)])[0]).toBe(grown);
	});

	it('keeps a list one port past its highest wire', () => {
		const list = createFormulaGraphNode('l', { kind: 'list' }, { x: 0, y: 0 }, []);
		const wired = normalizeFormulaGraphInputs([list], [edge('a', 'l', 0), edge('b', 'l', 1)])[0];
		expect(wired.data.inputs.map((p) => p.label)).toEqual(['Item 1', 'Item 2', 'Item 3']);
		const unwired = normalizeFormulaGraphInputs([wired], [edge('a', 'l', 0)])[0];
		expect(unwired.data.inputs.map((p) => [p.label, p.dynamic])).toEqual([
			['Item 1', false],
			['Item 2', true]
		]);
	});

	it('builds operator nodes with unwired placeholder ports', () => {
		const not = createFormulaGraphNode('o', { kind: 'operator', operator: 'not' }, { x: 0, y: 0 }, []);
		expect(not.data).toMatchObject({ label: 'NOT', unaryOperator: 'not', outputType: 'boolean' });
		expect(not.data.inputs).toEqual([{ id: 'input-0', label: 'Value', type: 'boolean', required: true, dynamic: false }]);
		const comparison = createFormulaGraphNode('c', { kind: 'operator', operator: 'comparison' }, { x: 0, y: 0 }, []);
		expect(comparison.data).toMatchObject({ label: '=', binaryOperator: 'equal' });
	});
});

describe('formulaAstFromGraph', () => {
	it('rebuilds a projected tree that prints the same', () => {
		const ast = tree('if(prop("Price") > 2, [1, 2], map(prop("Tags"), length(current)))');
		const { nodes, edges } = projectFormulaAst(ast, {}, null, null, PROPERTIES);
		const rebuilt = formulaAstFromGraph(nodes, edges);
		expect(rebuilt.ok && printFormula(rebuilt.ast)).toBe(printFormula(ast));
		expect(rebuilt.ok && rebuilt.treeIds.get('formula.root.argument.1.item.1')).toBe('formula.root.argument.1.item.1');
	});

	it.each([
		['no wire into the Output node', [], 'missing-output', 'Connect one node to the Output node.'],
		['a wire from a deleted node', [edge('gone', FORMULA_OUTPUT_NODE_ID, 'result')], 'missing-node', 'A connected Formula node is no longer available.']
	])('fails with %s', (_, edges, code, message) => {
		expect(formulaAstFromGraph([], edges)).toEqual({ ok: false, code, message });
	});

	it('refuses a list wired with a gap and an operator with an empty required port', () => {
		const list = createFormulaGraphNode('l', { kind: 'list' }, { x: 0, y: 0 }, []);
		const one = literal('a', 1);
		const two = literal('b', 2);
		const edges = [edge('a', 'l', 0), edge('b', 'l', 2), edge('l', FORMULA_OUTPUT_NODE_ID, 'result')];
		const nodes = normalizeFormulaGraphInputs([list, one, two], edges);
		expect(formulaAstFromGraph(nodes, edges)).toEqual({
			ok: false,
			code: 'input-gap',
			message: 'Wire List inputs in order without gaps.'
		});
		const add = createFormulaGraphNode('p', { kind: 'operator', operator: 'add' }, { x: 0, y: 0 }, []);
		expect(formulaAstFromGraph([add, one], [edge('a', 'p', 0), edge('p', FORMULA_OUTPUT_NODE_ID, 'result')])).toEqual({
			ok: false,
			code: 'missing-input',
			message: '+ needs its Right input.'
		});
	});

	it('refuses a cycle and a property node without a property', () => {
		const not = createFormulaGraphNode('o', { kind: 'operator', operator: 'not' }, { x: 0, y: 0 }, []);
		expect(formulaAstFromGraph([not], [edge('o', 'o', 0), edge('o', FORMULA_OUTPUT_NODE_ID, 'result')])).toMatchObject({
			code: 'graph-cycle'
		});
		const property = createFormulaGraphNode('q', { kind: 'property', property: PROPERTIES[0] }, { x: 0, y: 0 }, PROPERTIES);
		const lost = { ...property, data: { ...property.data, propertyId: undefined } };
		expect(formulaAstFromGraph([lost], [edge('q', FORMULA_OUTPUT_NODE_ID, 'result')])).toEqual({
			ok: false,
			code: 'invalid-node',
			message: 'Choose a property for the Property node.'
		});
	});

	it('turns a nameless variable into current and a negative literal into a negation when printed', () => {
		const variable = createFormulaGraphNode('v', { kind: 'variable', name: 'x' }, { x: 0, y: 0 }, []);
		const nameless: FormulaFlowNode = { ...variable, data: { ...variable.data, variableName: undefined } };
		const built = formulaAstFromGraph([nameless], [edge('v', FORMULA_OUTPUT_NODE_ID, 'result')]);
		expect(built.ok && built.ast).toEqual({ kind: 'variable', id: 'formula.root', span: { start: 0, end: 0 }, name: 'current' });
		const power = createFormulaGraphNode('w', { kind: 'operator', operator: 'power' }, { x: 0, y: 0 }, []);
		const edges = [edge('a', 'w', 0), edge('b', 'w', 1), edge('w', FORMULA_OUTPUT_NODE_ID, 'result')];
		const negative = formulaAstFromGraph([power, literal('a', -2), literal('b', 2)], edges);
		expect(negative.ok && printFormula(negative.ast)).toBe('(-2) ^ 2');
	});
});

describe('small helpers', () => {
	it.each([
		['input-0', 0],
		['input-12', 12],
		['input-', undefined],
		['input-1a', undefined],
		['input-99999999999999999999', undefined],
		['output', undefined]
	])('formulaGraphInputIndex(%j) is %s', (handle, index) => {
		expect(formulaGraphInputIndex(handle)).toBe(index);
	});

	it.each([
		['number', 'any', true],
		['text', 'number', false],
		['unknown', 'number', true],
		['empty', 'boolean', true],
		['date', 'date-range', true],
		['number', 'date-range', false],
		['list', 'element', true]
	] as const)('a %s result fits a %s port: %s', (source, target, fits) => {
		expect(formulaGraphPortTypesCompatible(source, target)).toBe(fits);
	});

	it('finds nodes by id and reads the layout back without the Output node', () => {
		const ast = tree('1 + 2');
		expect(findFormulaNode(ast, 'formula.root.right')).toMatchObject({ value: 2 });
		expect(findFormulaNode(ast, 'formula.nope')).toBeUndefined();
		const layout = formulaGraphLayoutFromNodes(projectFormulaAst(ast, {}, null, null, []).nodes);
		expect(layout).toEqual({
			'formula.root.left': { x: 0, y: 0 },
			'formula.root.right': { x: 0, y: 112 },
			'formula.root': { x: 260, y: 56 }
		});
	});
});
