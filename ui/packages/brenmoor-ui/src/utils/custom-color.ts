// User-chosen colours of tags, options, layouts and icons.

export const OPTION_THEME_COLORS = [
	'red',
	'orange',
	'yellow',
	'green',
	'cyan',
	'blue',
	'purple',
	'pink',
	'gray'
] as const;

export type OptionThemeColor = (typeof OPTION_THEME_COLORS)[number];

export interface RgbColor {
	r: number;
	g: number;
	b: number;
}

export type CustomColor = { kind: 'theme'; token: OptionThemeColor } | ({ kind: 'rgb' } & RgbColor);

type Missing = null | undefined;

export function isOptionThemeColor(value: unknown): value is OptionThemeColor {
	return typeof value === 'string' && (OPTION_THEME_COLORS as readonly string[]).includes(value);
}

const isChannel = (v: unknown) => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 255;

export function isRgbColor(value: unknown): value is RgbColor {
	if (typeof value !== 'object' || value === null) return false;
	const v = value as Record<string, unknown>;
	return isChannel(v.r) && isChannel(v.g) && isChannel(v.b);
}

export function isCustomColor(value: unknown): value is CustomColor {
	if (typeof value !== 'object' || value === null) return false;
	const v = value as Record<string, unknown>;
	if (v.kind === 'theme') return isOptionThemeColor(v.token);
	if (v.kind === 'rgb') return isRgbColor(v);
	return false;
}

/** Reads stored colours of older forms; writers always store `CustomColor`. */
export function normalizeCustomColor<F extends CustomColor | null = null>(
	value: unknown,
	fallback: F = null as F
): CustomColor | F {
	if (isCustomColor(value)) {
		return value.kind === 'theme'
			? { kind: 'theme', token: value.token }
			: { kind: 'rgb', r: value.r, g: value.g, b: value.b };
	}
	if (isOptionThemeColor(value)) return { kind: 'theme', token: value };
	if (isRgbColor(value)) return { kind: 'rgb', r: value.r, g: value.g, b: value.b };
	return fallback;
}

export function customColorCss(color: CustomColor): string {
	return color.kind === 'theme' ? `var(--option-${color.token})` : `rgb(${color.r}, ${color.g}, ${color.b})`;
}

export function customColorStyle(property: 'color' | 'background-color', color: CustomColor | Missing): string {
	return color ? `${property}: ${customColorCss(color)};` : '';
}

const hex2 = (n: number) => n.toString(16).padStart(2, '0');

export function rgbColorToHex(color: RgbColor): string {
	return `#${hex2(color.r)}${hex2(color.g)}${hex2(color.b)}`;
}

export function hexToRgbColor(text: string): RgbColor | null {
	const m = /^#?([0-9a-f]{6})$/i.exec(text.trim());
	if (!m) return null;
	const n = parseInt(m[1], 16);
	return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255 };
}

export function sameCustomColor(a: CustomColor | Missing, b: CustomColor | Missing): boolean {
	if (a == null || b == null) return a === b;
	if (a.kind !== b.kind) return false;
	if (a.kind === 'theme') return a.token === (b as typeof a).token;
	const o = b as typeof a;
	return a.r === o.r && a.g === o.g && a.b === o.b;
}

export function chipStyleFromCustomColor(color: CustomColor | Missing): string {
	const css = customColorCss(color ?? { kind: 'theme', token: 'gray' });
	return `background-color: color-mix(in srgb, ${css} 18%, var(--surface-raised)); color: ${css}; box-sizing: border-box;`;
}

export function randomThemeColor(random: () => number = Math.random): CustomColor {
	const i = Math.min(OPTION_THEME_COLORS.length - 1, Math.floor(random() * OPTION_THEME_COLORS.length));
	return { kind: 'theme', token: OPTION_THEME_COLORS[i] };
}
