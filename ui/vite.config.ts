import { readdirSync, readFileSync } from 'node:fs';
import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vitest/config';
import { glyphIndexPlugin } from './packages/brenmoor-ui/scripts/glyph-index-plugin';
import { documentationPlugin } from './packages/documentation/scripts/documentation-plugin';
import { KEPT_IMPORTS, preloadLists } from './scripts/preload-lists';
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

// Test files that replace a module (`vi.mock`, `vi.doMock`), reload them (`vi.resetModules`), or say
// they test what a module does on its first use (a comment starting "Fresh modules:"). Each runs in a
// fresh module graph: a worker shared by files keeps every module it has loaded, so a mock would miss
// the modules an earlier file had loaded, the modules loaded under it would keep it, and a module an
// earlier file used is past its first use.
const UNIT_TESTS = ['src/**/*.test.ts', 'packages/*/src/**/*.test.ts'];
const TZ_TESTS = ['src/**/*.tz.test.ts'];
const MODULE_STATE = /\bvi\.(mock|doMock|resetModules)\(|^\/\/ Fresh modules:/m;
function filesReplacingModules(): string[] {
	const files: string[] = [];
	for (const base of ['src', 'packages']) {
		for (const entry of readdirSync(base, { recursive: true, encoding: 'utf8' })) {
			const file = `${base}/${entry}`;
			if (!file.endsWith('.test.ts') || file.includes('/node_modules/') || !/^(src|packages\/[^/]+\/src)\//.test(file)) continue;
			if (MODULE_STATE.test(readFileSync(file, 'utf8'))) files.push(file);
		}
	}
	return files;
}

// The settings window's page is imported as the window starts, and a restored Workspace Folder's
// binding before its first rows: their chunks load side by side.
const preloads = preloadLists(KEPT_IMPORTS);

export default defineConfig(({ mode }) => ({
	define: buildFlags,
	plugins: [glyphIndexPlugin(import.meta.dirname), documentationPlugin(import.meta.dirname), sveltekit(), realmPagePlugin(import.meta.dirname), preloads.plugin],
	// The sort worker is a module worker.
	worker: { format: 'es' },
	build: {
		modulePreload: { resolveDependencies: preloads.resolveDependencies },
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
		// Files share a worker, its DOM and its loaded modules, except those that replace modules.
		// Time-zone tests run once per zone, each in its own process: the zone is process-wide.
		projects:
			mode === 'test'
				? [
						{
							extends: true,
							// Each file puts back what it left in the shared page (test-setup.ts).
							test: { name: 'ui', include: UNIT_TESTS, exclude: [...TZ_TESTS, ...filesReplacingModules()], isolate: false, setupFiles: ['src/test-setup.ts'] }
						},
						{ extends: true, test: { name: 'ui:mocks', include: filesReplacingModules(), exclude: TZ_TESTS } },
						...['Pacific/Auckland', 'America/Los_Angeles'].map((zone) => ({
							extends: true as const,
							test: { name: `tz:${zone}`, include: TZ_TESTS, pool: 'forks' as const, env: { TZ: zone } }
						}))
					]
				: undefined
	}
}));
