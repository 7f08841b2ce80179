// The manifest's data, served by the documentation build (scripts/documentation-plugin.ts).
declare module 'virtual:brenmoor-documentation/manifest' {
	const data: import('./types').DocManifestData;
	export default data;
}
