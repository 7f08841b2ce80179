import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		adapter: adapter({ pages: 'build', assets: 'build', strict: true }),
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
