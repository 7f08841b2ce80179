// Number "Display as": a prefix or suffix unit around the raw number, never changing the stored value.
import type { ColumnDefinition } from '$lib/explorer/view-model/columns';

export type AffixSpacing = 'attached' | 'spaced';

export interface CustomNumberAffix {
	prefix?: string;
	suffix?: string;
	prefixSpacing?: AffixSpacing;
	suffixSpacing?: AffixSpacing;
}

export interface NumberDisplayConfig {
	displayAs?: string | null;
	customNumberAffix?: CustomNumberAffix | null;
}

export interface NumberAffix {
	prefix: string;
	suffix: string;
	prefixSpacing: AffixSpacing;
	suffixSpacing: AffixSpacing;
}

export interface NumberPreset {
	id: string;
	category: NumberCategory;
	name: string;
	affix: NumberAffix;
}

export type NumberCategory = 'currency' | 'length' | 'mass' | 'volume' | 'temperature' | 'rate' | 'computing';

export const CUSTOM_NUMBER_DISPLAY_AS = 'number-custom';

// [unit key, name, symbol, spacing override]
type Row = [string, string, string, AffixSpacing?];
const PREFIX_CATEGORIES: Partial<Record<NumberCategory, Row[]>> = {
	currency: [
		['usd', 'US Dollar', '$'],
		['eur', 'Euro', '€'],
		['gbp', 'British Pound', '£'],
		['jpy', 'Japanese Yen', '¥'],
		['cny', 'Chinese Yuan', 'CN¥'],
		['inr', 'Indian Rupee', '₹'],
		['krw', 'South Korean Won', '₩'],
		['cad', 'Canadian Dollar', 'CA$'],
		['aud', 'Australian Dollar', 'A$'],
		['chf', 'Swiss Franc', 'CHF', 'spaced'],
		['brl', 'Brazilian Real', 'R$'],
		['btc', 'Bitcoin', '₿']
	]
};
const SUFFIX_CATEGORIES: Partial<Record<NumberCategory, Row[]>> = {
	length: [
		['mm', 'Millimeters', 'mm'],
		['cm', 'Centimeters', 'cm'],
		['m', 'Meters', 'm'],
		['km', 'Kilometers', 'km'],
		['in', 'Inches', 'in'],
		['ft', 'Feet', 'ft'],
		['yd', 'Yards', 'yd'],
		['mi', 'Miles', 'mi']
	],
	mass: [
		['mg', 'Milligrams', 'mg'],
		['g', 'Grams', 'g'],
		['kg', 'Kilograms', 'kg'],
		['oz', 'Ounces', 'oz'],
		['lb', 'Pounds', 'lb'],
		['st', 'Stone', 'st'],
		['t', 'Tonnes', 't']
	],
	volume: [
		['ml', 'Milliliters', 'mL'],
		['l', 'Liters', 'L'],
		['fl-oz', 'Fluid ounces', 'fl oz'],
		['cup', 'Cups', 'cup'],
		['pt', 'Pints', 'pt'],
		['qt', 'Quarts', 'qt'],
		['gal', 'Gallons', 'gal']
	],
	temperature: [
		['c', 'Celsius', '°C'],
		['f', 'Fahrenheit', '°F'],
		['k', 'Kelvin', 'K']
	],
	rate: [
		['percent', 'Percent', '%', 'attached'],
		['permille', 'Per mille', '‰', 'attached'],
		['basis-points', 'Basis points', 'bps'],
		['second', 'Per second', '/s'],
		['minute', 'Per minute', '/min'],
		['hour', 'Per hour', '/hr'],
		['day', 'Per day', '/day'],
		['week', 'Per week', '/wk'],
		['month', 'Per month', '/mo'],
		['year', 'Per year', '/yr'],
		['rpm', 'Revolutions per minute', 'RPM'],
		['bpm', 'Beats per minute', 'BPM']
	],
	computing: [
		['b', 'Bytes', 'B'],
		['kb', 'Kilobytes', 'KB'],
		['mb', 'Megabytes', 'MB'],
		['gb', 'Gigabytes', 'GB'],
		['tb', 'Terabytes', 'TB'],
		['bps', 'Bits per second', 'bps'],
		['kbps', 'Kilobits per second', 'Kbps'],
		['mbps', 'Megabits per second', 'Mbps'],
		['gbps', 'Gigabits per second', 'Gbps'],
		['hz', 'Hertz', 'Hz'],
		['khz', 'Kilohertz', 'kHz'],
		['mhz', 'Megahertz', 'MHz'],
		['ghz', 'Gigahertz', 'GHz']
	]
};

function presets(): NumberPreset[] {
	const out: NumberPreset[] = [];
	for (const [category, rows] of Object.entries(PREFIX_CATEGORIES) as [NumberCategory, Row[]][])
		for (const [key, name, symbol, spacing] of rows)
			out.push({ id: `number-${category}-${key}`, category, name, affix: { prefix: symbol, suffix: '', prefixSpacing: spacing ?? 'attached', suffixSpacing: 'spaced' } });
	for (const [category, rows] of Object.entries(SUFFIX_CATEGORIES) as [NumberCategory, Row[]][])
		for (const [key, name, symbol, spacing] of rows)
			out.push({ id: `number-${category}-${key}`, category, name, affix: { prefix: '', suffix: symbol, prefixSpacing: 'attached', suffixSpacing: spacing ?? 'spaced' } });
	return out;
}

export const NUMBER_PRESETS: readonly NumberPreset[] = presets();
const PRESETS_BY_ID = new Map(NUMBER_PRESETS.map((p) => [p.id, p]));
export const numberPreset = (id: string | null | undefined) => (id ? PRESETS_BY_ID.get(id) : undefined);

const MAX_AFFIX_CODE_POINTS = 16;
const CONTROL_OR_FORMAT = /[\p{Cc}\p{Cf}]/u;
const affixValid = (text: string) => [...text].length <= MAX_AFFIX_CODE_POINTS && !CONTROL_OR_FORMAT.test(text);

export type NormalizedCustomAffix = { kind: 'none' } | { kind: 'invalid' } | { kind: 'affix'; affix: NumberAffix };

/** Trimmed; both empty is no affix; a control or format character or more than 16 code points is invalid. */
export function normalizeCustomNumberAffix(input: CustomNumberAffix | null | undefined): NormalizedCustomAffix {
	const prefix = typeof input?.prefix === 'string' ? input.prefix.trim() : '';
	const suffix = typeof input?.suffix === 'string' ? input.suffix.trim() : '';
	if (!prefix && !suffix) return { kind: 'none' };
	if (!affixValid(prefix) || !affixValid(suffix)) return { kind: 'invalid' };
	return {
		kind: 'affix',
		affix: {
			prefix,
			suffix,
			prefixSpacing: input?.prefixSpacing === 'spaced' ? 'spaced' : 'attached',
			suffixSpacing: input?.suffixSpacing === 'attached' ? 'attached' : 'spaced'
		}
	};
}

export function resolveNumberAffix(config: NumberDisplayConfig | null | undefined): NumberAffix | undefined {
	const id = config?.displayAs;
	if (!id) return undefined;
	if (id === CUSTOM_NUMBER_DISPLAY_AS) {
		const custom = normalizeCustomNumberAffix(config?.customNumberAffix);
		return custom.kind === 'affix' ? custom.affix : undefined;
	}
	return numberPreset(id)?.affix;
}

/** The number's shortest decimal text, written out without exponent or grouping. */
export function plainDecimal(value: number): string {
	const text = String(value);
	const match = /^(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
	if (!match) return text;
	const digits = match[1] + (match[2] ?? '');
	const exponent = Number(match[3]);
	if (exponent >= 0) return digits.length > exponent + 1 ? `${digits.slice(0, exponent + 1)}.${digits.slice(exponent + 1)}` : digits.padEnd(exponent + 1, '0');
	return `0.${'0'.repeat(-exponent - 1)}${digits}`;
}

export interface NumberPresentationParts {
	sign: string;
	prefix: string;
	magnitude: string;
	suffix: string;
	text: string;
}

export function numberPresentationParts(value: number, config: NumberDisplayConfig | null | undefined): NumberPresentationParts {
	const affix = resolveNumberAffix(config);
	const sign = value < 0 ? '-' : '';
	const magnitude = plainDecimal(Math.abs(value));
	const prefix = affix?.prefix ?? '';
	const suffix = affix?.suffix ?? '';
	const before = prefix ? prefix + (affix!.prefixSpacing === 'spaced' ? ' ' : '') : '';
	const after = suffix ? (affix!.suffixSpacing === 'spaced' ? ' ' : '') + suffix : '';
	return { sign, prefix, magnitude, suffix, text: `${sign}${before}${magnitude}${after}` };
}

/** The number with its affix; without one (none, unknown or invalid) the raw number. */
export function formatNumberWithAffix(value: number, config: NumberDisplayConfig | null | undefined): string {
	if (!Number.isFinite(value)) return String(value);
	return resolveNumberAffix(config) ? numberPresentationParts(value, config).text : String(value);
}

export const numberDisplayValue = (value: number, config: NumberDisplayConfig | null | undefined): string =>
	formatNumberWithAffix(value, config);

export function numberDisplayAsLabel(config: NumberDisplayConfig | null | undefined): string {
	const id = config?.displayAs;
	if (!id) return 'Number';
	if (id === CUSTOM_NUMBER_DISPLAY_AS) return 'Custom';
	return numberPreset(id)?.name ?? 'Number';
}

interface NumberTypedProperty {
	type: string;
	outputKind?: string | null;
	rollupOutputType?: string | null;
	config?: { outputType?: unknown; rollupOutputType?: unknown } | null;
}

export function propertySupportsNumberDisplayAs(property: NumberTypedProperty | null | undefined): boolean {
	if (!property) return false;
	if (property.type === 'number') return true;
	if (property.type === 'rollup') return (property.rollupOutputType ?? property.config?.rollupOutputType) === 'number';
	if (property.type === 'formula') return (property.outputKind ?? property.config?.outputType) === 'number';
	return false;
}

export const columnSupportsNumberDisplayAs = (column: ColumnDefinition): boolean =>
	propertySupportsNumberDisplayAs(column.property as NumberTypedProperty | undefined);
