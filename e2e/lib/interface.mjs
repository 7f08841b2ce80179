// Loads a module of the interface's own source into a test, so a test encodes as the page does.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import esbuild from '../../ui/node_modules/esbuild/lib/main.js';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');

/** The exports of `ui/<file>`, bundled with its imports. */
export async function interfaceModule(file) {
	const built = await esbuild.build({
		entryPoints: [path.join(ui, file)],
		bundle: true,
		format: 'esm',
		platform: 'neutral',
		write: false,
		alias: { $lib: path.join(ui, 'src/lib'), 'brenmoor-ui': path.join(ui, 'packages/brenmoor-ui/src') }
	});
	return import('data:text/javascript;base64,' + Buffer.from(built.outputFiles[0].contents).toString('base64'));
}
