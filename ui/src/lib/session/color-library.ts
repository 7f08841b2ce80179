import { isRgbColor, rgbColorToHex, type CustomColor, type RgbColor } from 'brenmoor-ui';

export type RgbCustomColor = Extract<CustomColor, { kind: 'rgb' }>;

export interface ColorLibraryPreset {
	id: string;
	name: string;
	color: RgbCustomColor;
}

export interface ColorLibraryState {
	presets: ColorLibraryPreset[];
	recentColors: RgbCustomColor[];
}

export const MAX_RECENT_COLORS = 10;

export function emptyColorLibrary(): ColorLibraryState {
	return { presets: [], recentColors: [] };
}

export function isRgbCustomColor(value: unknown): value is RgbCustomColor {
	return isRgbColor(value) && (value as { kind?: unknown }).kind === 'rgb';
}

const sameRgb = (a: RgbColor, b: RgbColor) => a.r === b.r && a.g === b.g && a.b === b.b;
const rgb = (c: RgbColor): RgbCustomColor => ({ kind: 'rgb', r: c.r, g: c.g, b: c.b });

export function addColorLibraryPreset(library: ColorLibraryState, color: RgbColor, id?: string): ColorLibraryState {
	if (library.presets.some((p) => sameRgb(p.color, color))) return library;
	const preset = { id: id ?? crypto.randomUUID(), name: rgbColorToHex(color), color: rgb(color) };
	return { ...library, presets: [...library.presets, preset] };
}

export function deleteColorLibraryPreset(library: ColorLibraryState, presetId: string): ColorLibraryState {
	return { ...library, presets: library.presets.filter((p) => p.id !== presetId) };
}

export function recordRecentColor(library: ColorLibraryState, color: RgbColor): ColorLibraryState {
	const rest = library.recentColors.filter((c) => !sameRgb(c, color));
	return { ...library, recentColors: [rgb(color), ...rest].slice(0, MAX_RECENT_COLORS) };
}
