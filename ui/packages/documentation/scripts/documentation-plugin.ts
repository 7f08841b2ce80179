// Derives the documentation when a build or test first imports the package: writes the manifest and
// the generated pages into the package's generated/ folder before the page loader is read (so its
// globs see them), and serves the manifest as `virtual:brenmoor-documentation/manifest`.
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
		generation = generateDocumentation(packageRoot).then(
			(result) => {
				writeGenerated(packageRoot, result);
				for (const problem of result.problems) console.warn(`documentation: ${problem}`);
				return result;
			},
			(error: unknown) => {
				generations.delete(packageRoot);
				throw new Error(`The documentation could not be generated: ${error instanceof Error ? error.message : String(error)}`, { cause: error });
			}
		);
		generations.set(packageRoot, generation);
	}
	return generation;
}

export function documentationPlugin(uiRoot: string): Plugin {
	const packageRoot = path.join(uiRoot, 'packages/documentation');
	const loader = path.join(packageRoot, 'src/pages.ts');
	return {
		name: 'brenmoor-documentation',
		enforce: 'pre',
		resolveId(id) {
			return id === VIRTUAL ? RESOLVED : undefined;
		},
		async load(id) {
			if (id === RESOLVED) {
				const { manifest } = await generatedDocumentation(packageRoot);
				return `export default JSON.parse(${JSON.stringify(JSON.stringify(manifest))});\n`;
			}
			// The page loader's globs are expanded after it loads: the generated pages are there by then.
			if (id.split('?')[0] === loader) await generatedDocumentation(packageRoot);
			return undefined;
		}
	};
}
