// Icon sets in their light form, made at build time from `@iconify-json/<prefix>/icons.json`.
declare module 'virtual:glyph-index/*' {
	export const fields: import('./glyph-index').GlyphIndexModule['fields'];
	export const extras: import('./glyph-index').GlyphIndexModule['extras'];
	export const names: string;
	export const bodies: string;
}
