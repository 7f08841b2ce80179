// Two facts about formula values that views read without the result display: emptiness and a type's label.
import type { FormulaValue, FormulaValueType } from './formula-types';

export function formulaValueIsEmpty(value: FormulaValue | null | undefined): boolean {
	switch (value?.kind) {
		case undefined:
		case 'empty':
			return true;
		case 'list':
			return value.items.length === 0;
		case 'text':
			return value.spans ? value.spans.every((s) => s.text === '') : value.value === '';
		default:
			return false;
	}
}

const capitalised = (kind: string) =>
	kind
		.split('-')
		.map((part) => part.charAt(0).toUpperCase() + part.slice(1))
		.join(' ');

export function formulaValueTypeLabel(type: FormulaValueType | null | undefined): string {
	if (!type) return 'Unknown';
	if (type.kind === 'list') return `List of ${formulaValueTypeLabel(type.element)}`;
	return capitalised(type.kind);
}
