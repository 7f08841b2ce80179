// What the option list shows for a search, whether it may reorder, and option colours.
import type { PropertyOption } from '../../model/workspace-fields';

export const THEME_COLOR_TOKENS = ['red', 'orange', 'yellow', 'green', 'cyan', 'blue', 'purple', 'pink', 'gray'] as const;
export type ThemeColorToken = (typeof THEME_COLOR_TOKENS)[number];
export type OptionColor = { kind: 'theme'; token: ThemeColorToken } | { kind: 'rgb'; r: number; g: number; b: number };

export const DEFAULT_OPTION_COLOR: OptionColor = { kind: 'theme', token: 'gray' };
export const REORDERABLE_OPTION_TYPES = new Set(['select', 'multi-select', 'tags']);

export function randomThemeColor(random: () => number = Math.random): OptionColor {
	return { kind: 'theme', token: THEME_COLOR_TOKENS[Math.floor(random() * THEME_COLOR_TOKENS.length) % THEME_COLOR_TOKENS.length] };
}

const channel = (v: unknown) => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 255;

/** A stored colour, or the default when it is not a valid one. */
export function optionColorOf(value: unknown): OptionColor {
	if (typeof value === 'string') {
		if (THEME_COLOR_TOKENS.includes(value as ThemeColorToken)) return { kind: 'theme', token: value as ThemeColorToken };
		try {
			value = JSON.parse(value);
		} catch {
			return DEFAULT_OPTION_COLOR;
		}
	}
	const c = value as Partial<{ kind: string; token: string; r: number; g: number; b: number }> | null;
	if (c?.kind === 'theme' && THEME_COLOR_TOKENS.includes(c.token as ThemeColorToken)) return { kind: 'theme', token: c.token as ThemeColorToken };
	if (c?.kind === 'rgb' && channel(c.r) && channel(c.g) && channel(c.b)) return { kind: 'rgb', r: c.r!, g: c.g!, b: c.b! };
	return DEFAULT_OPTION_COLOR;
}

/** The theme's own option colour, or the stored one. */
export const optionColorCss = (c: OptionColor) => (c.kind === 'theme' ? `var(--option-${c.token})` : `rgb(${c.r} ${c.g} ${c.b})`);

export interface OptionListView {
	options: PropertyOption[];
	/** The text to create, when a Create entry is shown first. */
	create: string | null;
	empty: string | null;
}

export function optionListView(options: readonly PropertyOption[], query: string, allowCreate: boolean): OptionListView {
	const q = query.trim().toLowerCase();
	const shown = q ? options.filter((o) => o.value.toLowerCase().includes(q)) : [...options];
	const exact = options.some((o) => o.value.trim().toLowerCase() === q);
	const create = allowCreate && q && !exact ? query.trim() : null;
	const empty = shown.length === 0 && !create ? (q ? 'No matching options' : 'No options available') : null;
	return { options: shown, create, empty };
}

export const canReorderOptions = (type: string, query: string) => REORDERABLE_OPTION_TYPES.has(type) && query === '';

/** The order after moving one entry; nothing when it is the same as before. */
export function movedOrder(ids: readonly string[], from: number, to: number): string[] | null {
	if (from === to || from < 0 || to < 0 || from >= ids.length || to >= ids.length) return null;
	const next = [...ids];
	const [moved] = next.splice(from, 1);
	next.splice(to, 0, moved);
	return next;
}
