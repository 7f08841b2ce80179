// How a Rollup cell reads: pending, error, unavailable, option chips, a number, a date, text or blank.
import type { PropertyConfig, PropertyOption, PropertyValue } from '../model/workspace-fields';
import type { WorkspaceValueCellState } from '../model/workspace-types';
import { formatDateRawValue, resolveDefaultDateDisplayAs } from '../formatting/date-display';
import { numberPresentationParts, plainDecimal, resolveNumberAffix } from '../formatting/number-display';
import { formatRollupListDisplay } from '../interface/relations/relation-targets';
import { NAME_SOURCE_ID } from './rollup-calculations';

export type RollupResultPresentation =
	| { kind: 'pending'; label: 'Updating…' }
	| { kind: 'error'; label: 'Unable to load'; tooltip: string }
	| { kind: 'unavailable'; label: 'Unavailable' }
	| { kind: 'options'; options: PropertyOption[]; tooltip: string }
	| { kind: 'number'; value: number; text: string; tooltip: string }
	| { kind: 'date'; text: string }
	| { kind: 'text'; text: string; tooltip: string }
	| { kind: 'blank' };

export interface RollupPresentationOptions {
	displayAs?: string | null;
	showFileExtensions?: boolean;
}

const PENDING = { kind: 'pending', label: 'Updating…' } as const;
const BLANK = { kind: 'blank' } as const;

function outputTypeOf(config: PropertyConfig | null | undefined, value: PropertyValue): string {
	const configured = config?.rollupOutputType;
	if (configured === 'number' || configured === 'date' || configured === 'list') return configured;
	if (value.rollupOptions?.length) return 'list';
	if (typeof value.valueNumber === 'number') return 'number';
	if (typeof value.valueDate === 'number') return 'date';
	return 'list';
}

export function rollupResultPresentation(
	state: WorkspaceValueCellState | undefined,
	config: PropertyConfig | null | undefined,
	options: RollupPresentationOptions = {}
): RollupResultPresentation {
	if (!state || state.status === 'unknown' || state.status === 'loading') return PENDING;
	if (state.status === 'error') return { kind: 'error', label: 'Unable to load', tooltip: state.error };
	const value = state.value;
	if (!value) return BLANK;
	if (value.rollupPending) return PENDING;
	if (value.rollupUnavailable) return { kind: 'unavailable', label: 'Unavailable' };
	switch (outputTypeOf(config, value)) {
		case 'number': {
			const n = value.valueNumber;
			if (typeof n !== 'number' || !Number.isFinite(n)) return BLANK;
			const affixConfig = { displayAs: options.displayAs ?? config?.displayAs, customNumberAffix: config?.customNumberAffix };
			const text = resolveNumberAffix(affixConfig) ? numberPresentationParts(n, affixConfig).text : String(n);
			return { kind: 'number', value: n, text, tooltip: text };
		}
		case 'date': {
			if (typeof value.valueDate !== 'number') return BLANK;
			const format = resolveDefaultDateDisplayAs(options.displayAs ?? config?.displayAs, false);
			return { kind: 'date', text: formatDateRawValue(value.valueDate, format, { includeTime: false }) };
		}
		default: {
			if (value.rollupOptions?.length) return { kind: 'options', options: value.rollupOptions, tooltip: value.rollupOptions.map((o) => o.value).join(', ') };
			const values = value.rollupValues ?? [];
			const isName = config?.rollupSourcePropertyId === NAME_SOURCE_ID;
			const text = formatRollupListDisplay(values, isName, options.showFileExtensions ?? true);
			if (text === '') return BLANK;
			return { kind: 'text', text, tooltip: isName ? formatRollupListDisplay(values, true, true) : text };
		}
	}
}

/** The result as plain text, for sorting and copying. */
export function rollupPresentationDisplayValue(p: RollupResultPresentation): string {
	switch (p.kind) {
		case 'pending':
		case 'error':
		case 'unavailable':
			return p.label;
		case 'options':
			return p.options.map((o) => o.value).join(', ');
		case 'number':
			return p.text === plainDecimal(p.value) ? String(p.value) : p.text;
		case 'date':
		case 'text':
			return p.text;
		case 'blank':
			return '';
	}
}
