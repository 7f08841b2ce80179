// Colour conversions and parsing of the colour picker.
import type { RgbColor } from '../utils/custom-color';

export type { RgbColor };
export interface HsvColor {
	h: number;
	s: number;
	v: number;
}
export interface HslColor {
	h: number;
	s: number;
	l: number;
}
export type ColorFormat = 'hex' | 'rgb' | 'hsl';

export interface ColorPickerPreset {
	id: string;
	name: string;
	value: string;
}

export interface ColorPickerCustomGroup {
	label: string;
	description?: string;
	colors: { id: string; name: string; value: string; onpick: () => void }[];
}

export const DEFAULT_COLOR_PICKER_PRESETS: ColorPickerPreset[] = [
	{ id: 'red', name: 'Red', value: '#ef4444' },
	{ id: 'orange', name: 'Orange', value: '#f97316' },
	{ id: 'yellow', name: 'Yellow', value: '#eab308' },
	{ id: 'green', name: 'Green', value: '#22c55e' },
	{ id: 'cyan', name: 'Cyan', value: '#06b6d4' },
	{ id: 'blue', name: 'Blue', value: '#3b82f6' },
	{ id: 'purple', name: 'Purple', value: '#8b5cf6' },
	{ id: 'pink', name: 'Pink', value: '#ec4899' },
	{ id: 'gray', name: 'Gray', value: '#737373' },
	{ id: 'white', name: 'White', value: '#ffffff' }
];

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function hexToRgb(text: string): RgbColor | null {
	const m = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text.trim());
	if (!m) return null;
	const hex = m[1].length === 3 ? [...m[1]].map((c) => c + c).join('') : m[1];
	const n = parseInt(hex, 16);
	return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255 };
}

export function rgbToHex({ r, g, b }: RgbColor): string {
	return '#' + [r, g, b].map((c) => clamp(Math.round(c), 0, 255).toString(16).padStart(2, '0')).join('');
}

export function rgbToHsv({ r, g, b }: RgbColor): HsvColor {
	const [rn, gn, bn] = [r / 255, g / 255, b / 255];
	const max = Math.max(rn, gn, bn);
	const min = Math.min(rn, gn, bn);
	const d = max - min;
	let h = 0;
	if (d !== 0) {
		if (max === rn) h = ((gn - bn) / d) % 6;
		else if (max === gn) h = (bn - rn) / d + 2;
		else h = (rn - gn) / d + 4;
		h *= 60;
		if (h < 0) h += 360;
	}
	return { h: Math.round(h) % 360, s: Math.round(max === 0 ? 0 : (d / max) * 100), v: Math.round(max * 100) };
}

export function hsvToRgb({ h, s, v }: HsvColor): RgbColor {
	const hh = ((h % 360) + 360) % 360;
	const sn = clamp(s, 0, 100) / 100;
	const vn = clamp(v, 0, 100) / 100;
	const c = vn * sn;
	const x = c * (1 - Math.abs(((hh / 60) % 2) - 1));
	const m = vn - c;
	const [r, g, b] =
		hh < 60 ? [c, x, 0] : hh < 120 ? [x, c, 0] : hh < 180 ? [0, c, x] : hh < 240 ? [0, x, c] : hh < 300 ? [x, 0, c] : [c, 0, x];
	return { r: Math.round((r + m) * 255), g: Math.round((g + m) * 255), b: Math.round((b + m) * 255) };
}

export const hsvToHex = (hsv: HsvColor) => rgbToHex(hsvToRgb(hsv));

export function rgbToHsl({ r, g, b }: RgbColor): HslColor {
	const [rn, gn, bn] = [r / 255, g / 255, b / 255];
	const max = Math.max(rn, gn, bn);
	const min = Math.min(rn, gn, bn);
	const l = (max + min) / 2;
	const d = max - min;
	const s = d === 0 ? 0 : d / (1 - Math.abs(2 * l - 1));
	const { h } = rgbToHsv({ r, g, b });
	return { h, s: Math.round(s * 100), l: Math.round(l * 100) };
}

export function hslToRgb({ h, s, l }: HslColor): RgbColor {
	const hh = ((h % 360) + 360) % 360;
	const sn = clamp(s, 0, 100) / 100;
	const ln = clamp(l, 0, 100) / 100;
	const c = (1 - Math.abs(2 * ln - 1)) * sn;
	const x = c * (1 - Math.abs(((hh / 60) % 2) - 1));
	const m = ln - c / 2;
	const [r, g, b] =
		hh < 60 ? [c, x, 0] : hh < 120 ? [x, c, 0] : hh < 180 ? [0, c, x] : hh < 240 ? [0, x, c] : hh < 300 ? [x, 0, c] : [c, 0, x];
	return { r: Math.round((r + m) * 255), g: Math.round((g + m) * 255), b: Math.round((b + m) * 255) };
}

export const sameRgb = (a: RgbColor | null | undefined, b: RgbColor | null | undefined) =>
	!!a && !!b && a.r === b.r && a.g === b.g && a.b === b.b;

const NUM = String.raw`\s*(-?\d+(?:\.\d+)?)\s*`;
const RGB_FN = new RegExp(`^rgb\\(${NUM},${NUM},${NUM}\\)$`, 'i');
const HSL_FN = new RegExp(`^hsl\\(${NUM},${NUM}%,${NUM}%\\)$`, 'i');

export function parseColorInput(text: string): RgbColor | null {
	const t = text.trim();
	if (!t) return null;
	if (t.startsWith('#') || /^([0-9a-f]{3}|[0-9a-f]{6})$/i.test(t)) return hexToRgb(t);
	const rgb = RGB_FN.exec(t);
	if (rgb) {
		const ch = rgb.slice(1, 4).map(Number);
		if (ch.some((c) => c < 0 || c > 255)) return null;
		const [r, g, b] = ch.map(Math.round);
		return { r, g, b };
	}
	const hsl = HSL_FN.exec(t);
	if (hsl) {
		const [h, s, l] = hsl.slice(1, 4).map(Number);
		if (h < 0 || h > 360 || s < 0 || s > 100 || l < 0 || l > 100) return null;
		return hslToRgb({ h, s, l });
	}
	return null;
}

const COMPUTED = /^rgba?\(\s*(\d+(?:\.\d+)?)\s+(\d+(?:\.\d+)?)\s+(\d+(?:\.\d+)?)\s*(?:\/\s*[\d.%]+\s*)?\)$/i;

export function parseComputedColor(text: string): RgbColor | null {
	const m = COMPUTED.exec(text.trim());
	if (m) {
		const ch = m.slice(1, 4).map(Number);
		if (ch.every((c) => c >= 0 && c <= 255)) {
			const [r, g, b] = ch.map(Math.round);
			return { r, g, b };
		}
	}
	const legacy = /^rgba\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,[^)]*\)$/i.exec(text.trim());
	if (legacy) return parseColorInput(`rgb(${legacy[1]}, ${legacy[2]}, ${legacy[3]})`);
	return parseColorInput(text);
}

export function formatColor(rgb: RgbColor, format: ColorFormat): string {
	if (format === 'rgb') return `rgb(${rgb.r}, ${rgb.g}, ${rgb.b})`;
	if (format === 'hsl') {
		const { h, s, l } = rgbToHsl(rgb);
		return `hsl(${h}, ${s}%, ${l}%)`;
	}
	return rgbToHex(rgb);
}

/** Reads a field of the value row; null leaves the colour unchanged. */
export function commitChannel(field: 'hex' | 'r' | 'g' | 'b' | 'h' | 's' | 'l', text: string, current: RgbColor): RgbColor | null {
	const t = text.trim();
	if (field === 'hex') return hexToRgb(t.replace(/^#/, ''));
	if (!/^\d+$/.test(t)) return null;
	const n = Number(t);
	if (field === 'r' || field === 'g' || field === 'b') return n > 255 ? null : { ...current, [field]: n };
	if (field === 'h' ? n > 360 : n > 100) return null;
	return hslToRgb({ ...rgbToHsl(current), [field]: n });
}

/** Saturation and value of a press in the square, each clamped to 0..100. */
export function squarePick(x: number, y: number, rect: { left: number; top: number; width: number; height: number }) {
	const s = Math.round(clamp(((x - rect.left) / rect.width) * 100, 0, 100));
	const v = Math.round(clamp((1 - (y - rect.top) / rect.height) * 100, 0, 100));
	return { s, v };
}

export const huePick = (x: number, rect: { left: number; width: number }) =>
	Math.round(clamp(((x - rect.left) / rect.width) * 360, 0, 360));
