// A community plug-in registry served on 127.0.0.1, the build's registry and release addresses
// routed to it, and the Settings window on its Community plugins page.
import { createHash } from 'node:crypto';
import http from 'node:http';
import { callCore, pageErrors } from './page.mjs';

const sha = (text) => createHash('sha256').update(text, 'utf8').digest('hex');
const candidate = (files) =>
	sha(
		files
			.map((f) => `${f.name}\0${Buffer.byteLength(f.content)}\0${f.content}\0`)
			.sort()
			.join('')
	);

/**
 * Serves a registry listing `plugins` ({ id, name, author, description, repo, files: [{ name,
 * content }] }) at version 1.0.0, with their releases; closed when the test ends.
 */
export async function serveRegistry(t, plugins) {
	const registry = {
		plugins: plugins.map((p) => ({
			id: p.id,
			name: p.name,
			author: p.author,
			description: p.description,
			repo: p.repo,
			release: {
				tag: 'v1.0.0',
				version: '1.0.0',
				candidateSha256: candidate(p.files),
				assets: p.files.map((f) => ({ name: f.name, size: Buffer.byteLength(f.content), sha256: sha(f.content) }))
			}
		}))
	};
	let base = '';
	const server = http.createServer((req, res) => {
		const send = (status, body, type = 'application/json') => {
			res.writeHead(status, { 'content-type': type, 'access-control-allow-origin': '*' });
			res.end(body);
		};
		if (req.url === '/quorex-app/community-plugins/master/community-plugins.json') return send(200, JSON.stringify(registry));
		for (const p of plugins) {
			if (req.url === `/repos/${p.repo}/releases/latest`)
				return send(
					200,
					JSON.stringify({
						tag_name: 'v1.0.0',
						html_url: `https://github.com/${p.repo}/releases/tag/v1.0.0`,
						draft: false,
						prerelease: false,
						assets: p.files.map((f) => ({ name: f.name, size: Buffer.byteLength(f.content), browser_download_url: `${base}/download/${p.id}/${f.name}` }))
					})
				);
			const file = p.files.find((f) => req.url === `/download/${p.id}/${f.name}`);
			if (file) return send(200, file.content, 'text/plain');
		}
		send(404, 'not found', 'text/plain');
	});
	await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
	base = `http://127.0.0.1:${server.address().port}`;
	t.after(() => server.close());
	return base;
}

/** The build's registry and release bases answered by the local server. */
export async function routeBases(context, base) {
	for (const host of ['https://raw.githubusercontent.com/**', 'https://api.github.com/**', 'https://github.com/**']) {
		await context.route(host, async (route) => {
			const url = new URL(route.request().url());
			const answer = await fetch(`${base}${url.pathname}`);
			await route.fulfill({
				status: answer.status,
				body: Buffer.from(await answer.arrayBuffer()),
				headers: { 'content-type': answer.headers.get('content-type') ?? 'text/plain', 'access-control-allow-origin': '*' }
			});
		});
	}
}

/** Opens the Settings window on Community plugins, as its menu entry does. */
export async function openSettings(main, quorex, timeout = { timeout: 20_000 }) {
	await callCore(main, 'open_settings_window_cmd', { initialCategory: 'pluginCommunity' });
	const settings = await main.context().newPage();
	const errors = pageErrors(settings);
	await settings.goto(await quorex.nextAddress());
	await settings.locator('[data-settings-page="pluginCommunity"]').waitFor(timeout);
	return { settings, errors };
}
