export const HIGHLIGHT_OPTION_COLOR_NAMES = ['red', 'orange', 'yellow', 'green', 'cyan', 'blue', 'purple', 'pink', 'gray'] as const;
export const HIGHLIGHT_BG_ALPHA_PERCENT = 35;

export function isHighlightOptionColorName(name: string): boolean {
	return (HIGHLIGHT_OPTION_COLOR_NAMES as readonly string[]).includes(name);
}

export function isSafeCssColorToken(raw: string): boolean {
	const t = raw.trim();
	return (
		/^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(t) ||
		/^[a-zA-Z][a-zA-Z0-9_-]{0,39}$/.test(t) ||
		/^rgba?\([0-9.% ,]*\)$/.test(t)
	);
}

/** Splits a highlight's inside into its colour and the offset where the body starts. */
export function parseHighlightColorPrefix(inside: string): { color: string | null; bodyStart: number } {
	const colon = inside.indexOf(':');
	if (colon < 0) return { color: null, bodyStart: 0 };
	const prefix = inside.slice(0, colon).trim();
	if (prefix === '') return { color: null, bodyStart: colon + 1 };
	if (isSafeCssColorToken(prefix)) return { color: prefix, bodyStart: colon + 1 };
	return { color: null, bodyStart: 0 };
}

/** The fill of a highlight mark: an option colour or a safe token at 35 %, else the yellow option. */
export function resolveHighlightMarkAppearance(color: string | null | undefined): string {
	const c = (color ?? '').trim();
	const mix = (v: string) => `color-mix(in srgb, ${v} ${HIGHLIGHT_BG_ALPHA_PERCENT}%, transparent)`;
	if (c === '' || !isSafeCssColorToken(c)) return mix('var(--option-yellow)');
	return isHighlightOptionColorName(c) ? mix(`var(--option-${c})`) : mix(c);
}
