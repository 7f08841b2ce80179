// What the formula palette inserts: a click's selection, and the drag payload carried under its own data type.
import type { PropertyDef } from '../model/workspace-fields';
import {
	FORMULA_OPERATORS,
	findFormulaFunction,
	type FormulaFunctionDefinition,
	type FormulaOperatorDefinition
} from './formula-catalog.data';
import type { FormulaGraphLiteralKind, FormulaGraphNodeTemplate } from './formula-graph.logic';

export const FORMULA_PALETTE_DRAG_MIME = 'application/x-quorex-formula-palette';

export type FormulaPaletteSelection =
	| { kind: 'property'; property: PropertyDef }
	| { kind: 'function'; definition: FormulaFunctionDefinition }
	| { kind: 'operator'; definition: FormulaOperatorDefinition }
	| { kind: 'literal'; literalKind: FormulaGraphLiteralKind }
	| { kind: 'list' };

export type FormulaPaletteDragPayload =
	| { kind: 'property'; propertyId: string }
	| { kind: 'function'; functionName: string }
	| { kind: 'operator'; operatorName: string }
	| { kind: 'literal'; literalKind: FormulaGraphLiteralKind }
	| { kind: 'list' };

const LITERAL_KINDS: readonly string[] = ['empty', 'text', 'number', 'boolean'];

export function formulaPaletteDragPayload(selection: FormulaPaletteSelection): FormulaPaletteDragPayload {
	switch (selection.kind) {
		case 'property':
			return { kind: 'property', propertyId: selection.property.id };
		case 'function':
			return { kind: 'function', functionName: selection.definition.name };
		case 'operator':
			return { kind: 'operator', operatorName: selection.definition.name };
		case 'literal':
			return { kind: 'literal', literalKind: selection.literalKind };
		case 'list':
			return { kind: 'list' };
	}
}

/** The payload in the text, or nothing for text that is not one; unknown keys are ignored. */
export function parseFormulaPaletteDragPayload(text: string | null | undefined): FormulaPaletteDragPayload | undefined {
	let data: unknown;
	try {
		data = JSON.parse(text ?? '');
	} catch {
		return undefined;
	}
	if (!data || typeof data !== 'object') return undefined;
	const d = data as Record<string, unknown>;
	switch (d.kind) {
		case 'property':
			return typeof d.propertyId === 'string' ? { kind: 'property', propertyId: d.propertyId } : undefined;
		case 'function':
			return typeof d.functionName === 'string' ? { kind: 'function', functionName: d.functionName } : undefined;
		case 'operator':
			return typeof d.operatorName === 'string' ? { kind: 'operator', operatorName: d.operatorName } : undefined;
		case 'literal':
			return typeof d.literalKind === 'string' && LITERAL_KINDS.includes(d.literalKind)
				? { kind: 'literal', literalKind: d.literalKind as FormulaGraphLiteralKind }
				: undefined;
		case 'list':
			return { kind: 'list' };
		default:
			return undefined;
	}
}

/** The selection a payload names: a property by id, a function or operator by exact catalogue name. */
export function resolveFormulaPaletteDragPayload(payload: FormulaPaletteDragPayload, properties: readonly PropertyDef[]): FormulaPaletteSelection | undefined {
	switch (payload.kind) {
		case 'property': {
			const property = properties.find((p) => p.id === payload.propertyId);
			return property ? { kind: 'property', property } : undefined;
		}
		case 'function': {
			const definition = findFormulaFunction(payload.functionName);
			return definition && definition.name === payload.functionName ? { kind: 'function', definition } : undefined;
		}
		case 'operator': {
			const definition = FORMULA_OPERATORS.find((o) => o.name === payload.operatorName);
			return definition ? { kind: 'operator', definition } : undefined;
		}
		case 'literal':
			return { kind: 'literal', literalKind: payload.literalKind };
		case 'list':
			return { kind: 'list' };
	}
}

export function formulaPaletteTemplate(selection: FormulaPaletteSelection): FormulaGraphNodeTemplate {
	switch (selection.kind) {
		case 'property':
			return { kind: 'property', property: selection.property };
		case 'function':
			return { kind: 'function', definition: selection.definition };
		case 'operator':
			return { kind: 'operator', operator: selection.definition.name };
		case 'literal':
			return { kind: 'literal', literalKind: selection.literalKind };
		case 'list':
			return { kind: 'list' };
	}
}

export interface FormulaCodeInsertion {
	text: string;
	/** Where the cursor goes, counted from the start of the inserted text. */
	cursor: number;
}

/** The text a palette click inserts in code mode for the selected text, and where the cursor lands. */
export function formulaPaletteInsertion(selection: FormulaPaletteSelection, selected: string): FormulaCodeInsertion {
	switch (selection.kind) {
		case 'property': {
			const text = `prop(${JSON.stringify(selection.property.displayName || selection.property.name)})`;
			return { text, cursor: text.length };
		}
		case 'function': {
			const name = selection.definition.name;
			if (selected) {
				const text = `${name}(${selected})`;
				return { text, cursor: text.length };
			}
			return { text: `${name}()`, cursor: name.length + 1 };
		}
		case 'operator': {
			const op = selection.definition;
			if (op.name === 'not') {
				const text = `not ${selected}`;
				return { text, cursor: text.length };
			}
			if (op.name === 'conditional') {
				const head = `${selected || 'true'} ? `;
				return { text: `${head}null : null`, cursor: head.length };
			}
			const text = selected ? `${selected} ${op.symbols[0]} ` : ` ${op.symbols[0]} `;
			return { text, cursor: text.length };
		}
		case 'literal':
			switch (selection.literalKind) {
				case 'text':
					return { text: '""', cursor: 1 };
				case 'number':
					return { text: '0', cursor: 1 };
				case 'boolean':
					return { text: 'false', cursor: 5 };
				default:
					return { text: 'null', cursor: 4 };
			}
		case 'list':
			return { text: '[]', cursor: 1 };
	}
}
