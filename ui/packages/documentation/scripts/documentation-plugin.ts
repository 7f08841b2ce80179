// Derives the documentation when the interface is built or tested: writes the manifest and the
// generated pages into the package's generated/ folder before any module is transformed (so the
// page loader's globs see them), and serves the manifest as `virtual:brenmoor-documentation/manifest`.
import path from 'node:path';
import type { Plugin } from 'vite';
import { generateDocumentation, writeGenerated, type Generation } from './generate.mjs';

const VIRTUAL = 'virtual:brenmoor-documentation/manifest';
const RESOLVED = '\0brenmoor-documentation-manifest';

// One generation for each package folder in a process: the kit's two builds and the test projects share it.
const generations = new Map<string, Promise<Generation>>();

export function generatedDocumentation(packageRoot: string): Promise<Generation> {
	let generation = generations.get(packageRoot);
	if (!generation) {
		generation = generateDocumentation(packageRoot).then((result) => {
			writeGenerated(packageRoot, result);
			for (const problem of result.problems) console.warn(`documentation: ${problem}`);
			return result;
		});
		generations.set(packageRoot, generation);
	}
	return generation;
}

export function documentationPlugin(uiRoot: string): Plugin {
	const packageRoot = path.join(uiRoot, 'packages/documentation');
	return {
		name: 'brenmoor-documentation',
		async configResolved() {
			await generatedDocumentation(packageRoot);
		},
		resolveId(id) {
			return id === VIRTUAL ? RESOLVED : undefined;
		},
		async load(id) {
			if (id !== RESOLVED) return undefined;
			const { manifest } = await generatedDocumentation(packageRoot);
			return `export default JSON.parse(${JSON.stringify(JSON.stringify(manifest))});\n`;
		}
	};
}
