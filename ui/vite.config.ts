import { sveltekit } from '@sveltejs/kit/vite';
import { defineConfig } from 'vitest/config';
import { glyphIndexPlugin } from './packages/brenmoor-ui/scripts/glyph-index-plugin';

export default defineConfig(({ mode }) => ({
	plugins: [glyphIndexPlugin(import.meta.dirname), sveltekit()],
	// The sort worker is a module worker.
	worker: { format: 'es' },
	resolve: mode === 'test' ? { conditions: ['browser'] } : undefined,
	test: {
		environment: 'jsdom',
		include: ['src/**/*.test.ts', 'packages/*/src/**/*.test.ts']
	}
}));
