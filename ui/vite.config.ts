import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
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

// Test files that replace modules with vi.mock run in a fresh module graph each; the others share
// their worker's loaded modules from one file to the next (evaluating them again for every file cost
// more than the tests themselves; each file resets the state it uses).
const TEST_FILE = /(^|\/)[^/]+\.test\.ts$/;
const TZ_TEST_FILE = /\.tz\.test\.ts$/;
const mockingTests = ['src', 'packages']
	.flatMap((root) =>
		readdirSync(path.join(import.meta.dirname, root), { recursive: true, encoding: 'utf8' }).map((file) => path.join(root, file))
	)
	.filter((file) => TEST_FILE.test(file) && !TZ_TEST_FILE.test(file) && !file.includes('node_modules'))
	.filter((file) => /\bvi\.(do)?[mM]ock\(/.test(readFileSync(path.join(import.meta.dirname, file), 'utf8')));
const UI_TESTS = ['src/**/*.test.ts', 'packages/*/src/**/*.test.ts'];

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
			{ extends: true, test: { name: 'ui', include: UI_TESTS, exclude: ['src/**/*.tz.test.ts', ...mockingTests], isolate: false } },
			{ extends: true, test: { name: 'ui:mocks', include: mockingTests.length ? mockingTests : ['no-such-file'] } },
			...['Pacific/Auckland', 'America/Los_Angeles'].map((zone) => ({
				extends: true as const,
				test: { name: `tz:${zone}`, include: ['src/**/*.tz.test.ts'], pool: 'forks' as const, env: { TZ: zone } }
			}))
		]
	}
}));
