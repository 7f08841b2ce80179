// The state behind the formula editor: one typed formula edited as code or as a node graph, validated
// on every change, with the last accepted definition kept through invalid edits.
import type { PropertyDef } from '../model/workspace-fields';
import { planFormulaRetype } from './formula-dependencies.logic';
import {
	FORMULA_OUTPUT_NODE_ID,
	createFormulaGraphNode,
	dropEstimatedHandles,
	findFormulaNode,
	formulaAstFromGraph,
	formulaGraphInputIndex,
	formulaGraphPortTypesCompatible,
	normalizeFormulaGraphInputs,
	projectFormulaAst,
	type FormulaFlowEdge,
	type FormulaFlowNode,
	type FormulaGraphLiteralKind
} from './formula-graph.logic';
import {
	formulaPaletteTemplate,
	resolveFormulaPaletteDragPayload,
	type FormulaPaletteDragPayload,
	type FormulaPaletteSelection
} from './formula-palette-drag';
import { formulaChildren, parseFormula, printFormula, type FormulaParseResult } from './formula-parser.logic';
import {
	DEFAULT_FORMULA_VIEWPORT,
	FORMULA_LANGUAGE_VERSION,
	type FormulaAstNode,
	type FormulaDefinition,
	type FormulaDiagnostic,
	type FormulaGraphPosition,
	type FormulaGraphViewport,
	type FormulaLiteralValue,
	type FormulaValueType
} from './formula-types';

export type FormulaEditorMode = 'code' | 'graph';

export interface FormulaGraphConnection {
	source?: string | null;
	sourceHandle?: string | null;
	target?: string | null;
	targetHandle?: string | null;
}

type AcceptedParse = Extract<FormulaParseResult, { ok: true }>;

const UNKNOWN: FormulaValueType = { kind: 'unknown' };
const LITERAL_DEFAULTS: Record<FormulaGraphLiteralKind, FormulaLiteralValue> = { empty: null, text: '', number: 0, boolean: false };

const nameOf = (p: PropertyDef) => p.displayName || p.name;
const literalKindOf = (value: FormulaLiteralValue): FormulaGraphLiteralKind =>
	value === null ? 'empty' : typeof value === 'string' ? 'text' : typeof value === 'number' ? 'number' : 'boolean';

function treeIds(ast: FormulaAstNode, into = new Set<string>()): Set<string> {
	into.add(ast.id);
	for (const [, child] of formulaChildren(ast)) treeIds(child, into);
	return into;
}

const error = (code: string, message: string, span = { start: 0, end: 0 }, suggestion?: string): FormulaDiagnostic => ({
	code,
	severity: 'error',
	message,
	span,
	...(suggestion ? { suggestion } : {})
});

export class FormulaEditorController {
	mode = $state<FormulaEditorMode>('code');
	source = $state('');
	diagnostics = $state.raw<FormulaDiagnostic[]>([]);
	definition = $state.raw<FormulaDefinition | null>(null);
	draftAst = $state.raw<FormulaAstNode | null>(null);
	canSave = $state(false);
	selectedNodeId = $state<string | null>(null);
	selectedEdgeId = $state<string | null>(null);
	graphMessage = $state<string | null>(null);
	nodes = $state.raw<FormulaFlowNode[]>([]);
	edges = $state.raw<FormulaFlowEdge[]>([]);
	layout = $state.raw<Record<string, FormulaGraphPosition>>({});
	viewport = $state.raw<FormulaGraphViewport>({ ...DEFAULT_FORMULA_VIEWPORT });

	readonly properties: readonly PropertyDef[];
	readonly editedProperty: PropertyDef | undefined;
	#counter = 1;

	outputType = $derived<FormulaValueType>(this.definition?.outputType ?? UNKNOWN);
	dependencies = $derived<string[]>(this.definition?.dependencies ?? []);
	ast = $derived<FormulaAstNode | null>(this.draftAst ?? this.definition?.ast ?? null);

	constructor(properties: readonly PropertyDef[], initial?: FormulaDefinition | null, editedProperty?: PropertyDef) {
		this.properties = properties;
		this.editedProperty = editedProperty;
		if (initial?.ast) this.#startWith(initial);
		else {
			const named = properties.find((p) => nameOf(p) === 'Name');
			this.setSource(named ? `prop(${JSON.stringify(nameOf(named))})` : '""');
		}
	}

	#startWith(initial: FormulaDefinition): void {
		this.layout = { ...(initial.layout ?? {}) };
		this.viewport = { ...(initial.viewport ?? DEFAULT_FORMULA_VIEWPORT) };
		const refreshed = structuredClone(initial.ast) as FormulaAstNode;
		const refresh: FormulaDiagnostic[] = [];
		const byId = new Map(this.properties.map((p) => [p.id, p]));
		const walk = (node: FormulaAstNode) => {
			if (node.kind === 'property') {
				const p = byId.get(node.propertyId);
				if (p) node.propertyName = nameOf(p);
				else
					refresh.push(
						error(
							'formula/missing-property-id',
							`The property “${node.propertyName}” is no longer available.`,
							node.span,
							'Choose a replacement property from the palette.'
						)
					);
			}
			for (const [, child] of formulaChildren(node)) walk(child);
		};
		walk(refreshed);
		const source = printFormula(refreshed);
		const parsed = parseFormula(source, this.properties);
		const dependency = parsed.ok ? this.#dependencyDiagnostics(parsed) : [];
		this.source = source;
		this.definition = { ...initial, source, ast: refreshed };
		this.draftAst = refreshed;
		this.selectedNodeId = refreshed.id;
		this.diagnostics = [...refresh, ...parsed.diagnostics, ...dependency];
		this.canSave = parsed.ok && refresh.length === 0 && parsed.diagnostics.length === 0 && dependency.length === 0;
		if (this.canSave && parsed.ok) this.#accept(parsed, true);
		else this.#redraw(refreshed);
	}

	setMode(mode: FormulaEditorMode): void {
		this.mode = mode;
		if (mode === 'graph' && this.#staleTree) this.#redraw(this.#staleTree);
	}

	setSource(text: string): void {
		this.graphMessage = null;
		this.source = text;
		const parsed = parseFormula(text, this.properties);
		const dependency = parsed.ok ? this.#dependencyDiagnostics(parsed) : [];
		this.diagnostics = [...parsed.diagnostics, ...dependency];
		this.canSave = parsed.ok && dependency.length === 0;
		if (this.canSave && parsed.ok) this.#accept(parsed, true);
	}

	#candidate(parsed: AcceptedParse): FormulaDefinition {
		return {
			version: FORMULA_LANGUAGE_VERSION,
			source: parsed.canonicalSource,
			ast: parsed.ast,
			outputType: parsed.outputType,
			dependencies: [...parsed.dependencies],
			layout: { ...this.layout },
			viewport: { ...this.viewport }
		};
	}

	#dependencyDiagnostics(parsed: AcceptedParse): FormulaDiagnostic[] {
		const edited = this.editedProperty;
		if (!edited) return [];
		const rootSpan = { ...parsed.ast.span };
		const cycle = this.#cycle(edited, parsed.dependencies);
		if (cycle)
			return [
				error(
					'formula/dependency-cycle',
					`This formula creates a dependency cycle: ${cycle.join(' → ')}.`,
					rootSpan,
					'Remove one of the Formula references in this dependency chain.'
				)
			];
		const config = { ...(edited.config ?? {}), formula: this.#candidate(parsed) };
		const plan = planFormulaRetype([...this.properties, edited], edited.id, config);
		return plan.ok ? [] : plan.diagnostics.map((d) => ({ ...d, span: rootSpan }));
	}

	/** The display names along the first path from the edited property back to itself. */
	#cycle(edited: PropertyDef, dependencies: readonly string[]): string[] | undefined {
		const byId = new Map([...this.properties, edited].map((p) => [p.id, p]));
		const label = (id: string) => {
			const p = byId.get(id);
			return p ? nameOf(p) : id;
		};
		const search = (id: string, path: string[]): string[] | undefined => {
			if (id === edited.id) return [...path, id];
			if (path.includes(id)) return undefined;
			const p = byId.get(id);
			if (p?.type !== 'formula') return undefined;
			const deps = p.config?.formula?.dependencies ?? [];
			for (const d of deps) {
				const found = search(d, [...path, id]);
				if (found) return found;
			}
			return undefined;
		};
		for (const d of dependencies) {
			const found = search(d, [edited.id]);
			if (found) return found.map(label);
		}
		return undefined;
	}

	#accept(parsed: AcceptedParse, redraw: boolean): void {
		const ids = treeIds(parsed.ast);
		this.layout = Object.fromEntries(Object.entries(this.layout).filter(([id]) => ids.has(id)));
		this.definition = this.#candidate(parsed);
		this.draftAst = parsed.ast;
		if (!redraw) return;
		if (!this.selectedNodeId || !ids.has(this.selectedNodeId)) this.selectedNodeId = parsed.ast.id;
		this.#redraw(parsed.ast);
	}

	/** A tree accepted in code mode, drawn when the graph is shown: typing never pays for the projection. */
	#staleTree: FormulaAstNode | null = null;

	#redraw(ast: FormulaAstNode): void {
		if (this.mode === 'code') {
			this.#staleTree = ast;
			return;
		}
		this.#staleTree = null;
		const projected = projectFormulaAst(ast, this.layout, this.selectedNodeId, this.selectedEdgeId, this.properties);
		this.nodes = projected.nodes;
		this.edges = projected.edges;
	}

	/* ------------------------------------------------------------ graph edits */

	#applyGraph(): void {
		const built = formulaAstFromGraph(this.nodes, this.edges);
		if (!built.ok) {
			this.canSave = false;
			this.graphMessage = built.message;
			this.diagnostics = [error(`formula/graph-${built.code}`, built.message)];
			return;
		}
		const parsed = parseFormula(printFormula(built.ast), this.properties);
		if (!parsed.ok) {
			this.canSave = false;
			this.graphMessage = parsed.diagnostics[0]?.message ?? 'This connection is not valid.';
			this.diagnostics = parsed.diagnostics;
			return;
		}
		const dependency = this.#dependencyDiagnostics(parsed);
		const firstError = dependency.find((d) => d.severity === 'error');
		if (firstError) {
			this.canSave = false;
			this.graphMessage = firstError.message;
			this.diagnostics = [...parsed.diagnostics, ...dependency];
			return;
		}
		const typed = new Map(projectFormulaAst(parsed.ast, {}, null, null, this.properties).nodes.map((n) => [n.id, n.data.outputType]));
		const layout: Record<string, FormulaGraphPosition> = {};
		this.nodes = this.nodes.map((node) => {
			const treeId = built.treeIds.get(node.id);
			if (treeId === undefined) return node;
			layout[treeId] = { x: node.position.x, y: node.position.y };
			return { ...node, data: { ...node.data, astId: treeId, outputType: typed.get(treeId) ?? node.data.outputType } };
		});
		this.layout = layout;
		this.graphMessage = null;
		this.source = parsed.canonicalSource;
		this.diagnostics = [...parsed.diagnostics, ...dependency];
		this.canSave = true;
		this.#accept(parsed, false);
	}

	#nextNodeId(): { id: string; n: number } {
		const taken = new Set(this.nodes.map((n) => n.id));
		let n = this.#counter++;
		while (taken.has(`formula.graph.${n}`)) n = this.#counter++;
		return { id: `formula.graph.${n}`, n };
	}

	#setSelection(nodeId: string | null, edgeId: string | null): void {
		this.selectedNodeId = nodeId;
		this.selectedEdgeId = edgeId;
		this.nodes = this.nodes.map((n) => (n.selected === (n.id === nodeId) ? n : { ...n, selected: n.id === nodeId }));
		this.edges = this.edges.map((e) => (e.selected === (e.id === edgeId) ? e : { ...e, selected: e.id === edgeId }));
	}

	selectNode(id: string | null): void {
		this.selectGraphElements(id, null);
	}

	selectGraphElements(nodeId: string | null, edgeId: string | null): void {
		if (nodeId === this.selectedNodeId && edgeId === this.selectedEdgeId) return;
		this.#setSelection(nodeId, edgeId);
	}

	addPaletteNode(selection: FormulaPaletteSelection, position?: FormulaGraphPosition): string {
		const { id, n } = this.#nextNodeId();
		const at = position ?? {
			x: (80 - this.viewport.x) / this.viewport.zoom + (n % 8) * 24,
			y: (80 - this.viewport.y) / this.viewport.zoom + (n % 8) * 24
		};
		const node = createFormulaGraphNode(id, formulaPaletteTemplate(selection), at, this.properties);
		this.nodes = [...this.nodes.map((x) => (x.selected ? { ...x, selected: false } : x)), { ...node, selected: true }];
		this.edges = this.edges.map((e) => (e.selected ? { ...e, selected: false } : e));
		this.selectedNodeId = id;
		this.selectedEdgeId = null;
		this.graphMessage = null;
		return id;
	}

	/** A drop from the palette; a payload naming nothing known adds nothing. */
	addPaletteDragPayload(payload: FormulaPaletteDragPayload | undefined, position: FormulaGraphPosition): string | undefined {
		const selection = payload && resolveFormulaPaletteDragPayload(payload, this.properties);
		return selection ? this.addPaletteNode(selection, position) : undefined;
	}

	duplicateGraphNode(id: string): string | undefined {
		const node = this.nodes.find((n) => n.id === id);
		if (!node || id === FORMULA_OUTPUT_NODE_ID) return undefined;
		const { id: copyId } = this.#nextNodeId();
		const copy: FormulaFlowNode = {
			...structuredClone(node),
			id: copyId,
			position: { x: node.position.x + 32, y: node.position.y + 32 },
			selected: true
		};
		copy.data.astId = copyId;
		this.nodes = [...this.nodes.map((x) => (x.selected ? { ...x, selected: false } : x)), copy];
		this.edges = this.edges.map((e) => (e.selected ? { ...e, selected: false } : e));
		this.selectedNodeId = copyId;
		this.selectedEdgeId = null;
		return copyId;
	}

	deleteGraphNode(id: string): void {
		if (id === FORMULA_OUTPUT_NODE_ID || !this.nodes.some((n) => n.id === id)) return;
		this.edges = this.edges.filter((e) => e.source !== id && e.target !== id);
		this.nodes = normalizeFormulaGraphInputs(
			this.nodes.filter((n) => n.id !== id),
			this.edges
		);
		this.selectedNodeId = null;
		this.selectedEdgeId = null;
		this.#applyGraph();
	}

	deleteSelectedNode(): void {
		if (this.selectedEdgeId) this.disconnectEdge(this.selectedEdgeId);
		else if (this.selectedNodeId) this.deleteGraphNode(this.selectedNodeId);
	}

	replaceLiteralType(id: string, kind: FormulaGraphLiteralKind): void {
		this.replaceLiteralValue(id, LITERAL_DEFAULTS[kind]);
	}

	replaceLiteralValue(id: string, value: FormulaLiteralValue): void {
		const node = this.nodes.find((n) => n.id === id);
		if (node?.data.kind !== 'literal') return;
		const next = createFormulaGraphNode(id, { kind: 'literal', literalKind: literalKindOf(value) }, node.position, this.properties);
		next.data.literalValue = value;
		next.data.astId = node.data.astId;
		next.selected = node.selected;
		this.nodes = this.nodes.map((n) => (n.id === id ? next : n));
		this.#applyGraph();
	}

	replacePropertyNode(id: string, propertyId: string): void {
		const node = this.nodes.find((n) => n.id === id);
		const property = this.properties.find((p) => p.id === propertyId);
		if (node?.data.kind !== 'property' || !property) return;
		const next = createFormulaGraphNode(id, { kind: 'property', property }, node.position, this.properties);
		next.data.astId = node.data.astId;
		next.selected = node.selected;
		this.nodes = this.nodes.map((n) => (n.id === id ? next : n));
		this.#applyGraph();
	}

	/* ------------------------------------------------------------ wiring */

	/** The first check a proposed wire fails, or nothing when it may be made. */
	#refusal(c: FormulaGraphConnection): string | undefined {
		if (c.sourceHandle !== 'output' || !c.targetHandle) return 'Drag from a labeled output to a labeled input.';
		const source = this.nodes.find((n) => n.id === c.source);
		if (!source || source.id === FORMULA_OUTPUT_NODE_ID) return 'The source node is no longer available.';
		const target = this.nodes.find((n) => n.id === c.target);
		if (!target) return 'The target node is no longer available.';
		const port = target.data.inputs.find((p) => p.id === c.targetHandle);
		if (!port) return 'Connect the result to a labeled input handle.';
		if (this.edges.some((e) => e.target === target.id && e.targetHandle === port.id)) return `${port.label} is already connected. Disconnect it first.`;
		if (this.edges.some((e) => e.source === source.id)) return 'A node output can feed one input. Duplicate the node to reuse it.';
		if (!formulaGraphPortTypesCompatible(source.data.outputType, port.type))
			return `${port.label} expects ${port.type}, but ${source.data.label} returns ${source.data.outputType}.`;
		if (this.#feeds(target.id, source.id)) return 'Formula graph connections cannot form a cycle.';
		if (this.#portIndex(target, port.id) === undefined) return 'Connect the result to a labeled input handle.';
		return undefined;
	}

	#portIndex(target: FormulaFlowNode, portId: string): number | undefined {
		return target.id === FORMULA_OUTPUT_NODE_ID ? 0 : formulaGraphInputIndex(portId);
	}

	/** Whether following wires from `from` (itself included) reaches `to`. */
	#feeds(from: string, to: string): boolean {
		const seen = new Set<string>();
		const stack = [from];
		while (stack.length > 0) {
			const id = stack.pop()!;
			if (id === to) return true;
			if (seen.has(id)) continue;
			seen.add(id);
			for (const e of this.edges) if (e.source === id) stack.push(e.target);
		}
		return false;
	}

	prepareGraphConnection(connection: FormulaGraphConnection): boolean {
		const refusal = this.#refusal(connection);
		this.graphMessage = refusal ?? null;
		return refusal === undefined;
	}

	connectNodes(connection: FormulaGraphConnection): boolean {
		if (!this.prepareGraphConnection(connection)) return false;
		const target = this.nodes.find((n) => n.id === connection.target)!;
		const port = target.data.inputs.find((p) => p.id === connection.targetHandle)!;
		const edge: FormulaFlowEdge = {
			id: `${connection.source}->${target.id}:${port.id}`,
			type: 'smoothstep',
			source: connection.source!,
			sourceHandle: 'output',
			target: target.id,
			targetHandle: port.id,
			selectable: true,
			deletable: true,
			focusable: true,
			selected: false,
			ariaLabel: `${port.label} input to ${target.data.label}. Press Delete to disconnect.`,
			data: { inputIndex: this.#portIndex(target, port.id)!, inputLabel: port.label }
		};
		this.edges = [...this.edges.map((e) => (e.selected ? { ...e, selected: false } : e)), edge];
		this.nodes = normalizeFormulaGraphInputs(this.nodes, this.edges);
		this.#setSelection(target.id, null);
		this.#applyGraph();
		return true;
	}

	disconnectEdge(edgeId: string): void {
		const edge = this.edges.find((e) => e.id === edgeId);
		if (!edge) return;
		this.edges = this.edges.filter((e) => e.id !== edgeId);
		this.nodes = normalizeFormulaGraphInputs(this.nodes, this.edges);
		this.#setSelection(edge.target, null);
		this.#applyGraph();
	}

	/* ------------------------------------------------------------ layout, viewport, save */

	commitLayout(moved: readonly { id: string; position: FormulaGraphPosition }[]): void {
		const at = new Map(moved.map((m) => [m.id, m.position]));
		this.nodes = this.nodes.map((n) => {
			const p = at.get(n.id);
			return p ? { ...n, position: { x: p.x, y: p.y } } : n;
		});
		const tree = this.definition?.ast;
		const layout: Record<string, FormulaGraphPosition> = {};
		if (tree)
			for (const n of this.nodes)
				if (n.id !== FORMULA_OUTPUT_NODE_ID && findFormulaNode(tree, n.data.astId)) layout[n.data.astId] = { x: n.position.x, y: n.position.y };
		this.layout = layout;
	}

	/** Positions, measures and selection marks the canvas keeps while dragging; nothing is validated. */
	adoptCanvasNodes(nodes: FormulaFlowNode[]): void {
		this.nodes = dropEstimatedHandles(nodes);
	}

	adoptCanvasEdges(edges: FormulaFlowEdge[]): void {
		this.edges = edges;
	}

	setViewport(viewport: FormulaGraphViewport): void {
		this.viewport = { x: viewport.x, y: viewport.y, zoom: viewport.zoom };
	}

	definitionForSave(): FormulaDefinition | undefined {
		if (!this.canSave || !this.definition) return undefined;
		return { ...this.definition, layout: { ...this.layout }, viewport: { ...this.viewport } };
	}
}
