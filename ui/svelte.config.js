import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

// The development build (make test's author end-to-end test) goes to folders of its own, so the
// release build beside it stays as it is.
const development = ['1', 'true'].includes(process.env.QUOREX_DEVELOPMENT ?? '');
const out = development ? 'build-dev' : 'build';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		adapter: adapter({ pages: out, assets: out, strict: true }),
		...(development ? { outDir: '.svelte-kit-dev' } : {}),
		paths: { relative: true },
		// The page's styles sit in its document: a stylesheet link each would queue the first-paint
		// scripts behind some eighty requests on the browser's six connections.
		inlineStyleThreshold: Infinity,
		// The interface kit, the block editor and the documentation live in their own package folders.
		alias: {
			'brenmoor-ui': 'packages/brenmoor-ui/src',
			'brenmoor-ui/*': 'packages/brenmoor-ui/src/*',
			scrivet: 'packages/scrivet/src',
			'scrivet/*': 'packages/scrivet/src/*',
			'@brenmoor/documentation': 'packages/documentation/src'
		}
	}
};

export default config;
