// Icon sets in their light form, made at build time from `@iconify-json/<prefix>/icons.json`.
declare module 'virtual:glyph-index/*' {
	export const fields: import('./glyph-index').GlyphIndexModule['fields'];
	export const extras: import('./glyph-index').GlyphIndexModule['extras'];
	export const names: string;
	export const bodies: string;
}

declare module 'virtual:glyph-index/fetched/*' {
	export const fields: import('./glyph-index').GlyphIndexModule['fields'];
	export const extras: import('./glyph-index').GlyphIndexModule['extras'];
	export const names: string;
	/** Inline where the page is served by the dev server or a test; otherwise `bodiesUrl`. */
	export const bodies: string | undefined;
	export const bodiesUrl: string | undefined;
}
