import { describe, expect, it } from 'vitest';
import type { PropertyDef } from '../model/workspace-fields';
import { FormulaEditorController, type FormulaGraphConnection } from './formula-editor-controller.svelte';
import { FORMULA_OUTPUT_NODE_ID } from './formula-graph.logic';
import { parseFormula } from './formula-parser.logic';
import type { FormulaDefinition } from './formula-types';

const PRICE: PropertyDef = { id: 'price', name: 'price', displayName: 'Price', type: 'number' };
const NAME: PropertyDef = { id: 'name-prop', name: 'name-prop', displayName: 'Name', type: 'text' };
const DONE: PropertyDef = { id: 'done', name: 'done', displayName: 'Done', type: 'boolean' };

function definition(source: string, properties: readonly PropertyDef[]): FormulaDefinition {
	const parsed = parseFormula(source, properties);
	if (!parsed.ok) throw new Error(JSON.stringify(parsed.diagnostics));
	return { version: 1, source: parsed.canonicalSource, ast: parsed.ast, outputType: parsed.outputType, dependencies: parsed.dependencies };
}

const formulaProperty = (id: string, displayName: string, source: string, properties: readonly PropertyDef[]): PropertyDef => ({
	id,
	name: id,
	displayName,
	type: 'formula',
	config: { formula: definition(source, properties) }
});

const wire = (source: string, target: string, targetHandle: string, sourceHandle = 'output'): FormulaGraphConnection => ({ source, sourceHandle, target, targetHandle });

describe('FormulaEditorController start', () => {
	it.each([
		['a property named Name', [PRICE, NAME], 'prop("Name")'],
		['no property named Name', [PRICE], '""']
	])('a new formula with %s starts savable as %s', (_, properties, source) => {
		const c = new FormulaEditorController(properties);
		expect([c.source, c.canSave, c.diagnostics]).toEqual([source, true, []]);
	});

	it('opens with a renamed property under its new name', () => {
		const initial = definition('prop("Price") * 2', [PRICE]);
		const c = new FormulaEditorController([{ ...PRICE, displayName: 'Cost' }], initial);
		expect(c.source).toBe('prop("Cost") * 2');
		expect(c.canSave).toBe(true);
	});

	it('opens a reference to a deleted property unsavable, drawing the stored tree', () => {
		const initial = definition('prop("Price") * 2', [PRICE]);
		const c = new FormulaEditorController([], initial);
		expect(c.diagnostics[0]).toMatchObject({ code: 'formula/missing-property-id', message: 'The property “Price” is no longer available.' });
		expect(c.diagnostics.length).toBeGreaterThan(1);
		expect(c.canSave).toBe(false);
		expect(c.definitionForSave()).toBeUndefined();
		c.setMode('graph');
		expect(c.nodes.find((n) => n.data.kind === 'property')?.data.propertyName).toBe('Price');
	});
});

describe('FormulaEditorController code edits', () => {
	it('keeps the last output type, dependencies and graph through an invalid edit', () => {
		const c = new FormulaEditorController([PRICE]);
		c.setSource('prop("Price") * 2');
		c.setMode('graph');
		const nodes = c.nodes;
		c.setMode('code');
		expect([c.outputType, c.dependencies]).toEqual([{ kind: 'number' }, ['price']]);
		c.setSource('prop("Price") *');
		expect(c.canSave).toBe(false);
		expect([c.outputType, c.dependencies]).toEqual([{ kind: 'number' }, ['price']]);
		c.setMode('graph');
		expect(c.nodes).toBe(nodes);
		c.setMode('code');
		c.setSource('prop("Price") & 1');
		expect(c.definition?.source).toBe('prop("Price") * 2');
	});

	it('reports A → B → A by display names', () => {
		const a: PropertyDef = { id: 'a', name: 'a', displayName: 'A', type: 'formula', config: { formula: definition('1', []) } };
		const b = formulaProperty('b', 'B', 'prop("A") + 1', [a]);
		const c = new FormulaEditorController([PRICE, b], a.config!.formula as FormulaDefinition, a);
		c.setSource('prop("B") * 2');
		expect(c.canSave).toBe(false);
		expect(c.diagnostics).toEqual([
			expect.objectContaining({
				code: 'formula/dependency-cycle',
				message: 'This formula creates a dependency cycle: A → B → A.',
				suggestion: 'Remove one of the Formula references in this dependency chain.'
			})
		]);
	});

	it('refuses a change that breaks a dependent, naming it, over the root span', () => {
		const a: PropertyDef = { id: 'a', name: 'a', displayName: 'A', type: 'formula', config: { formula: definition('1', []) } };
		const b = formulaProperty('b', 'Twice', 'prop("A") * 2', [a]);
		const c = new FormulaEditorController([b], a.config!.formula as FormulaDefinition, a);
		c.setSource('"x"');
		expect(c.canSave).toBe(false);
		expect(c.diagnostics[0]).toMatchObject({ code: 'formula/dependent-type-mismatch', span: { start: 0, end: 3 } });
		expect(c.diagnostics[0].message).toMatch(/^Dependent Formula “Twice” would become invalid: /);
	});
});

describe('FormulaEditorController graph', () => {
	const opened = (source = 'prop("Price") * 2') => {
		const c = new FormulaEditorController([PRICE, DONE], definition(source, [PRICE, DONE]));
		c.setMode('graph');
		return c;
	};

	it('deleting a fed node fails with its consumer’s missing input; wiring a new Number repairs it', () => {
		const c = opened();
		c.deleteGraphNode('formula.root.right');
		expect([c.canSave, c.graphMessage]).toEqual([false, '× needs its Right input.']);
		expect(c.source).toBe('prop("Price") * 2');
		const id = c.addPaletteNode({ kind: 'literal', literalKind: 'number' });
		expect(c.source).toBe('prop("Price") * 2');
		const times = c.nodes.find((n) => n.data.label === '×')!;
		expect(c.connectNodes(wire(id, times.id, 'input-1'))).toBe(true);
		c.replaceLiteralValue(id, 3);
		expect([c.canSave, c.graphMessage, c.source]).toEqual([true, null, 'prop("Price") * 3']);
		expect(c.definitionForSave()?.source).toBe('prop("Price") * 3');
	});

	it.each<[string, (c: FormulaEditorController, loose: string) => FormulaGraphConnection, string]>([
		['from an input handle', (_, loose) => wire(loose, 'formula.root', 'input-0', 'input-0'), 'Drag from a labeled output to a labeled input.'],
		['from the Output node', () => wire(FORMULA_OUTPUT_NODE_ID, 'formula.root', 'input-0'), 'The source node is no longer available.'],
		['into a missing node', (_, loose) => wire(loose, 'gone', 'input-0'), 'The target node is no longer available.'],
		['into a missing port', (_, loose) => wire(loose, 'formula.root', 'input-9'), 'Connect the result to a labeled input handle.'],
		['into a wired port', (_, loose) => wire(loose, 'formula.root', 'input-0'), 'Left is already connected. Disconnect it first.'],
		['into the wired Output', (_, loose) => wire(loose, FORMULA_OUTPUT_NODE_ID, 'input-result'), 'Formula is already connected. Disconnect it first.']
	])('refuses a wire %s', (_, connection, message) => {
		const c = opened();
		const loose = c.addPaletteNode({ kind: 'literal', literalKind: 'number' });
		const edges = c.edges;
		expect(c.connectNodes(connection(c, loose))).toBe(false);
		expect(c.graphMessage).toBe(message);
		expect(c.edges).toBe(edges);
	});

	it('refuses a second use of an output, a mistyped wire and a cycle; accepts any into an any port', () => {
		const c = opened();
		c.disconnectEdge(c.edges.find((e) => e.target === 'formula.root' && e.targetHandle === 'input-1')!.id);
		expect(c.connectNodes(wire('formula.root.left', 'formula.root', 'input-1'))).toBe(false);
		expect(c.graphMessage).toBe('A node output can feed one input. Duplicate the node to reuse it.');
		const not = c.addPaletteNode({ kind: 'operator', definition: { kind: 'operator', name: 'not', symbols: ['not'], category: 'logic', description: '', syntax: '', examples: [] } });
		const n = c.addPaletteNode({ kind: 'literal', literalKind: 'number' });
		expect(c.prepareGraphConnection(wire(n, not, 'input-0'))).toBe(false);
		expect(c.graphMessage).toMatch(/expects boolean, but .* returns number\.$/);
		const list = c.addPaletteNode({ kind: 'list' });
		expect(c.connectNodes(wire(n, list, 'input-0'))).toBe(true);
		const list2 = c.addPaletteNode({ kind: 'list' });
		expect(c.connectNodes(wire(list, list2, 'input-0'))).toBe(true);
		expect(c.prepareGraphConnection(wire(list2, list, 'input-1'))).toBe(false);
		expect(c.graphMessage).toBe('Formula graph connections cannot form a cycle.');
	});

	it('keeps loose nodes and the Output node out of the saved layout; duplicates are unwired', () => {
		const c = opened();
		const copy = c.duplicateGraphNode('formula.root.right')!;
		expect(c.edges.some((e) => e.source === copy || e.target === copy)).toBe(false);
		expect(c.duplicateGraphNode(FORMULA_OUTPUT_NODE_ID)).toBeUndefined();
		c.commitLayout([
			{ id: copy, position: { x: 5, y: 5 } },
			{ id: 'formula.root', position: { x: 400, y: 9 } },
			{ id: FORMULA_OUTPUT_NODE_ID, position: { x: 900, y: 9 } }
		]);
		const layout = c.definitionForSave()!.layout!;
		expect(layout['formula.root']).toEqual({ x: 400, y: 9 });
		expect(Object.keys(layout).sort()).toEqual(['formula.root', 'formula.root.left', 'formula.root.right']);
	});

	it('deletes nothing for the Output node; Delete on a selected edge disconnects it', () => {
		const c = opened();
		const count = c.nodes.length;
		c.selectNode(FORMULA_OUTPUT_NODE_ID);
		c.deleteSelectedNode();
		expect(c.nodes.length).toBe(count);
		const edge = c.edges.find((e) => e.target === FORMULA_OUTPUT_NODE_ID)!;
		c.selectGraphElements(null, edge.id);
		c.deleteSelectedNode();
		expect(c.edges.some((e) => e.id === edge.id)).toBe(false);
		expect([c.canSave, c.graphMessage]).toEqual([false, 'Connect one node to the Output node.']);
		expect(c.diagnostics[0].code).toBe('formula/graph-missing-output');
	});

	it('ignores a payload naming no catalogue function; places a click at the viewport’s default position', () => {
		const c = opened();
		expect(c.addPaletteDragPayload({ kind: 'function', functionName: 'nosuch' }, { x: 0, y: 0 })).toBeUndefined();
		c.setViewport({ x: 40, y: 0, zoom: 2 });
		const id = c.addPaletteNode({ kind: 'list' });
		const n = Number(id.split('.').pop());
		expect(c.nodes.find((x) => x.id === id)!.position).toEqual({ x: 20 + (n % 8) * 24, y: 40 + (n % 8) * 24 });
		expect(c.selectedNodeId).toBe(id);
	});
});
