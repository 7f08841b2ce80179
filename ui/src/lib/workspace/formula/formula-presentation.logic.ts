// How a formula result is shown: its presentation, plain text, emptiness, type labels and safe links.
import type {
	FormulaDiagnostic,
	FormulaEvaluationResult,
	FormulaRichTextColor,
	FormulaRichTextSpan,
	FormulaValue
} from './formula-types';

export type FormulaPresentation =
	| { kind: 'pending'; label: string }
	| { kind: 'error'; label: string; diagnostics: FormulaDiagnostic[] }
	| { kind: 'blank' }
	| { kind: 'boolean'; value: boolean }
	| { kind: 'number'; value: number }
	| { kind: 'text'; text: string; spans?: FormulaRichTextSpan[] }
	| { kind: 'date'; start: number; end?: number; includeTime: boolean }
	| { kind: 'list'; items: FormulaValue[] };

export { formulaValueIsEmpty, formulaValueTypeLabel } from './formula-value-facts';

export const FORMULA_PENDING_LABEL = 'Updating…';
export const FORMULA_ERROR_LABEL = 'Formula error';
export const SAFE_FORMULA_LINK_SCHEMES: readonly string[] = ['http:', 'https:', 'mailto:', 'quorex:'];

/** Items and nesting shown per list: compact cells and cards, or the full form. */
export const formulaResultLimits = (compact: boolean) => (compact ? { items: 3, depth: 2 } : { items: 20, depth: 4 });

const errorLabel = (message: string | undefined) => (message && message.length > 0 ? message : FORMULA_ERROR_LABEL);

export function formulaResultPresentation(result: FormulaEvaluationResult | null | undefined): FormulaPresentation {
	if (!result || result.status === 'pending') return { kind: 'pending', label: FORMULA_PENDING_LABEL };
	if (result.status === 'error') return { kind: 'error', label: errorLabel(result.message), diagnostics: result.diagnostics ?? [] };
	const value = result.value;
	switch (value?.kind) {
		case 'boolean':
			return { kind: 'boolean', value: value.value };
		case 'number':
			return { kind: 'number', value: value.value };
		case 'text':
			return value.spans ? { kind: 'text', text: formulaValuePlainText(value), spans: value.spans } : { kind: 'text', text: value.value };
		case 'date':
			return value.end != null
				? { kind: 'date', start: value.start, end: value.end, includeTime: !!value.includeTime }
				: { kind: 'date', start: value.start, includeTime: !!value.includeTime };
		case 'list':
			return { kind: 'list', items: value.items };
		default:
			return { kind: 'blank' };
	}
}

export function formulaValuePlainText(value: FormulaValue | null | undefined): string {
	switch (value?.kind) {
		case 'boolean':
			return value.value ? 'true' : 'false';
		case 'number':
			return String(value.value);
		case 'text':
			return value.spans ? value.spans.map((s) => s.text).join('') : value.value;
		case 'date':
			return value.end != null ? `${value.start} – ${value.end}` : String(value.start);
		case 'list':
			return value.items
				.map(formulaValuePlainText)
				.filter((t) => t !== '')
				.join(', ');
		default:
			return '';
	}
}

export function formulaResultPlainText(result: FormulaEvaluationResult | null | undefined): string {
	if (!result || result.status === 'pending') return FORMULA_PENDING_LABEL;
	if (result.status === 'error') return errorLabel(result.message);
	return formulaValuePlainText(result.value);
}

/** The trimmed href when it is an absolute URL of an accepted scheme; nothing otherwise. */
export function safeFormulaHref(href: string | null | undefined): string | undefined {
	const trimmed = href?.trim();
	if (!trimmed) return undefined;
	let protocol: string;
	try {
		protocol = new URL(trimmed).protocol;
	} catch {
		return undefined;
	}
	return SAFE_FORMULA_LINK_SCHEMES.includes(protocol) ? trimmed : undefined;
}

/** Links that open in the user's browser or mail program; the rest (quorex:) have no handler here. */
export const formulaLinkOpensExternally = (href: string) => /^(https?|mailto):/i.test(href);

export const formulaLinkOpensNewContext = (href: string) => /^https?:\/\//i.test(href);

const RICH_COLORS: ReadonlySet<FormulaRichTextColor> = new Set(['gray', 'brown', 'orange', 'yellow', 'green', 'blue', 'purple', 'pink', 'red']);

export const BROWN_TEXT_STYLE = 'color: color-mix(in srgb, var(--option-orange) 62%, var(--text-primary))';
export const BROWN_BACKGROUND_STYLE = 'background-color: color-mix(in srgb, var(--option-orange) 16%, var(--surface-raised))';

/** The classes and inline declarations of a span's style; only names from the style and colour lists. */
export function formulaSpanStyle(span: FormulaRichTextSpan): { classes: string[]; style: string } {
	const s = span.style ?? {};
	const classes: string[] = [];
	const inline: string[] = [];
	if (s.bold === true) classes.push('fr-bold');
	if (s.italic === true) classes.push('fr-italic');
	if (s.underline === true) classes.push('fr-underline');
	if (s.strikethrough === true) classes.push('fr-strike');
	if (s.code === true) classes.push('fr-code');
	const color = s.color && RICH_COLORS.has(s.color) ? s.color : undefined;
	const background = s.background && RICH_COLORS.has(s.background) ? s.background : undefined;
	if (color === 'brown') inline.push(BROWN_TEXT_STYLE);
	else if (color) classes.push(`fr-color-${color}`);
	if (background === 'brown') inline.push(BROWN_BACKGROUND_STYLE);
	else if (background) classes.push(`fr-bg-${background}`);
	return { classes, style: inline.join('; ') };
}
