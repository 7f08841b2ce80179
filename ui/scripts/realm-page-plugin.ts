// Writes the plug-in frame's page: its one script inline (the frame's code with what it imports),
// and the policy that allows only that script (by hash) and blob: modules, served by the core beside it.
// The page's version (a hash of both) is built into the interface: the frames ask for the page under
// it, so the browser keeps one copy for every frame of the run.
import { createHash } from 'node:crypto';
import path from 'node:path';
import { build } from 'esbuild';
import type { Plugin } from 'vite';

async function realmPage(root: string): Promise<{ html: string; policy: string }> {
	const file = path.join(root, 'src/realm/realm-frame.ts');
	const built = await build({ entryPoints: [file], bundle: true, write: false, format: 'esm', minify: true, target: 'es2022' });
	const script = built.outputFiles[0].text.trim();
	const hash = createHash('sha256').update(script, 'utf8').digest('base64');
	const policy = [
		"default-src 'none'",
		`script-src 'sha256-${hash}' blob:`,
		"style-src 'unsafe-inline' blob:",
		'img-src data: blob:',
		'font-src data:',
		"connect-src 'none'",
		"frame-src 'none'",
		"child-src 'none'",
		"worker-src 'none'",
		"form-action 'none'",
		"base-uri 'none'"
	].join('; ');
	const html = `<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;background:transparent;color-scheme:light dark;color:CanvasText;font:13px system-ui,sans-serif}</style></head><body><script type="module">${script}</script></body></html>`;
	return { html, policy };
}

export function realmPagePlugin(root: string): Plugin {
	let ssr = false;
	let page: Promise<{ html: string; policy: string }> | null = null;
	const made = () => (page ??= realmPage(root));
	return {
		name: 'quorex-plugin-realm-page',
		apply: 'build',
		async config() {
			const { html, policy } = await made();
			const version = createHash('sha256').update(html, 'utf8').update('\0').update(policy, 'utf8').digest('hex').slice(0, 16);
			return { define: { __QUOREX_REALM_PAGE_VERSION__: JSON.stringify(version) } };
		},
		configResolved(config) {
			ssr = !!config.build.ssr;
		},
		async generateBundle() {
			if (ssr) return;
			const { html, policy } = await made();
			this.emitFile({ type: 'asset', fileName: 'plugin-realm.html', source: html });
			this.emitFile({ type: 'asset', fileName: 'plugin-realm.csp', source: policy });
		}
	};
}
