import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vitest/config';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Plugin } from 'vite';
import { glyphIndexPlugin } from './packages/brenmoor-ui/scripts/glyph-index-plugin';

// The Draco decoder that three ships for glTF, copied into the assets under _app/draco/.
function dracoDecoderAssets(): Plugin {
	const folder = path.join(import.meta.dirname, 'node_modules/three/examples/jsm/libs/draco/gltf');
	return {
		name: 'quorex-draco-decoder',
		apply: 'build',
		generateBundle(options) {
			if (!options.dir?.includes(path.join('output', 'client'))) return;
			for (const name of ['draco_decoder.js', 'draco_decoder.wasm', 'draco_wasm_wrapper.js']) {
				this.emitFile({ type: 'asset', fileName: `_app/draco/${name}`, source: readFileSync(path.join(folder, name)) });
			}
		}
	};
}

export default defineConfig(({ mode }) => ({
	plugins: [glyphIndexPlugin(import.meta.dirname), sveltekit(), dracoDecoderAssets()],
	// The sort worker is a module worker.
	worker: { format: 'es' },
	build: {
		rollupOptions: {
			// The kit's code editor does nothing on import, so a page that never shows it loads none of CodeMirror.
			treeshake: { moduleSideEffects: (id: string) => !/\/packages\/brenmoor-ui\/src\/editor\//.test(id) }
		}
	},
	resolve: mode === 'test' ? { conditions: ['browser'] } : undefined,
	test: {
		// Component files need the DOM; pure logic files say `@vitest-environment node` in their
		// first line and skip its set-up. Threads start faster than forked workers.
		environment: 'jsdom',
		pool: 'threads',
		// Time-zone tests run once per zone, each in its own process: the zone is process-wide.
		projects: [
			{ extends: true, test: { name: 'ui', include: ['src/**/*.test.ts', 'packages/*/src/**/*.test.ts'], exclude: ['src/**/*.tz.test.ts'] } },
			...['Pacific/Auckland', 'America/Los_Angeles'].map((zone) => ({
				extends: true as const,
				test: { name: `tz:${zone}`, include: ['src/**/*.tz.test.ts'], pool: 'forks' as const, env: { TZ: zone } }
			}))
		]
	}
}));
