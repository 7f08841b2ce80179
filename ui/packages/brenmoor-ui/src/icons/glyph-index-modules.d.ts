// Icon sets in their light form, made at build time from `@iconify-json/<prefix>/icons.json`.
declare module 'virtual:glyph-index/fetched/*' {
	export const fields: import('./glyph-index').GlyphIndexModule['fields'];
	export const extras: import('./glyph-index').GlyphIndexModule['extras'];
	// Either the glyphs themselves (development server, tests) or where to fetch them.
	export const names: string | undefined;
	export const bodies: string | undefined;
	export const glyphsUrl: string | undefined;
}
// The sets the first screen draws from, in their order: their fields and glyph texts themselves
// (development server, tests) or where to fetch them, joined.
declare module 'virtual:glyph-index/first-paint' {
	export const sets: Pick<import('./glyph-index').GlyphIndexModule, 'fields' | 'extras'>[] | undefined;
	export const glyphs: string[] | undefined;
	export const glyphsUrl: string | undefined;
}
declare module 'virtual:glyph-index/*' {
	export const fields: import('./glyph-index').GlyphIndexModule['fields'];
	export const extras: import('./glyph-index').GlyphIndexModule['extras'];
	export const names: string;
	export const bodies: string;
}
