import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		adapter: adapter({ pages: 'build', assets: 'build', strict: true }),
		paths: { relative: true },
		// The interface kit lives in its own package folder and is imported as 'brenmoor-ui'.
		alias: { 'brenmoor-ui': 'packages/brenmoor-ui/src', 'brenmoor-ui/*': 'packages/brenmoor-ui/src/*' }
	}
};

export default config;
