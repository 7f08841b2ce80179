// What Vite's module runner needs to load the program's registries in node (program-facts.ts):
// the interface's import names, its build flags, its icon sets, and components compiled with
// their styles inline; the documentation package is a stand-in.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { defineConfig } from 'vite';
import { glyphIndexPlugin } from '../../brenmoor-ui/scripts/glyph-index-plugin';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export default defineConfig({
	root: ui,
	logLevel: 'error',
	plugins: [glyphIndexPlugin(ui), svelte({ configFile: false, emitCss: false, compilerOptions: { css: 'injected' } })],
	resolve: {
		alias: {
			$lib: path.join(ui, 'src/lib'),
			'brenmoor-ui': path.join(ui, 'packages/brenmoor-ui/src'),
			scrivet: path.join(ui, 'packages/scrivet/src'),
			// The registries may import the documentation, which is what is being made.
			'@brenmoor/documentation': path.join(ui, 'packages/documentation/scripts/facts-documentation-stub.ts')
		}
	},
	define: {
		__QUOREX_DEVELOPMENT__: 'false',
		__QUOREX_PERF__: 'false',
		__QUOREX_PERF_SCOPES__: '""',
		__QUOREX_PERF_DETAIL__: 'false',
		__QUOREX_PERF_SLOW_MS__: '""'
	}
});
