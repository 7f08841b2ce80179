import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vitest/config';
import { glyphIndexPlugin } from './packages/brenmoor-ui/scripts/glyph-index-plugin';
import { documentationPlugin } from './packages/documentation/scripts/documentation-plugin';
import { realmPagePlugin } from './scripts/realm-page-plugin';

// Fixed when the interface is built: the development build (the author window, traces) and the
// trace settings. A release build is one without QUOREX_DEVELOPMENT.
const flag = (value: string | undefined) => value === '1' || value === 'true';
const buildFlags = {
	__QUOREX_DEVELOPMENT__: JSON.stringify(flag(process.env.QUOREX_DEVELOPMENT)),
	__QUOREX_PERF__: JSON.stringify(flag(process.env.QUOREX_PERF)),
	__QUOREX_PERF_SCOPES__: JSON.stringify(process.env.QUOREX_PERF_SCOPES ?? ''),
	__QUOREX_PERF_DETAIL__: JSON.stringify(flag(process.env.QUOREX_PERF_DETAIL)),
	__QUOREX_PERF_SLOW_MS__: JSON.stringify(process.env.QUOREX_PERF_SLOW_MS ?? '')
};

export default defineConfig(({ mode }) => ({
	define: buildFlags,
	plugins: [glyphIndexPlugin(import.meta.dirname), documentationPlugin(import.meta.dirname), sveltekit(), realmPagePlugin(import.meta.dirname)],
	// The sort worker is a module worker.
	worker: { format: 'es' },
	build: {
		rollupOptions: {
			// The kit's code editor and its components do nothing on import: a page loads only those it uses
			// (a component's styles and event delegation come with it).
			treeshake: {
				moduleSideEffects: (id: string) => !/\/packages\/brenmoor-ui\/src\/editor\//.test(id) && !/\/packages\/brenmoor-ui\/src\/.*\.svelte$/.test(id)
			}
		}
	},
	resolve: mode === 'test' ? { conditions: ['browser'] } : undefined,
	test: {
		// Component files need the DOM; pure logic files say `@vitest-environment node` in their
		// first line and skip its set-up. Threads start faster than forked workers.
		environment: 'jsdom',
		pool: 'threads',
		// A loaded or two-core machine takes more than the default 5 s to mount the editors.
		testTimeout: 20_000,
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
