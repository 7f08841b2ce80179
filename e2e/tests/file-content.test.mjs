import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { ownFileAddress, readShellState, sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { interfaceModule } from '../lib/interface.mjs';

const browser = sharedBrowser();
// Each test writes in a folder of its own.
const mainPage = sharedMainPage(browser);
// The page's own encoders: the raw channel's path header and the local-file address.
const { encodeHeaderPath } = await interfaceModule('src/lib/core/bridge.ts');
const { localFileUrl } = await interfaceModule('src/lib/app/local-files.ts');

/**
 * Calls a command from the page as the interface does: a raw body with its arguments in
 * headers, or JSON arguments. Answers the status, the reply bytes and the reply as text.
 */
function callFromPage(page, name, { bytes, headers = {}, args } = {}) {
	return page.evaluate(
		async ([name, bytes, headers, args]) => {
			const raw = bytes !== undefined;
			const res = await fetch('/ipc/' + name, {
				method: 'POST',
				headers: { ...headers, 'Content-Type': raw ? 'application/octet-stream' : 'application/json' },
				body: raw ? new Uint8Array(bytes) : JSON.stringify(args ?? {}),
				credentials: 'same-origin'
			});
			const reply = new Uint8Array(await res.arrayBuffer());
			return { status: res.status, bytes: [...reply], text: new TextDecoder().decode(reply) };
		},
		[name, bytes, headers, args]
	);
}

test('bytes written through the raw channel read back whole, and a stale revision conflicts', async (t) => {
	const { page, errors } = await mainPage();
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-content-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	assert.deepEqual(await readShellState(page), { ready: true }, `page errors: ${errors.join('\n')}`);

	const target = path.join(folder, 'data ü%.bin');
	const pathHeader = { 'X-Quorex-Path': encodeHeaderPath(target) };
	const first = [0, 1, 2, 10, 13, 127, 128, 255];

	const written = await callFromPage(page, 'write_binary_file_cmd', { bytes: first, headers: pathHeader });
	assert.equal(written.status, 200, written.text);
	assert.equal(written.text, 'null');
	assert.deepEqual([...(await readFile(target))], first);

	const read = await callFromPage(page, 'read_binary_file_cmd', { args: { path: target } });
	assert.equal(read.status, 200, read.text);
	assert.deepEqual(read.bytes, first);

	const withRevision = await callFromPage(page, 'read_plugin_binary_file_cmd', { args: { path: target } });
	const firstRevision = withRevision.text.slice(0, 64);
	assert.match(firstRevision, /^[0-9a-f]{64}$/);
	assert.deepEqual(withRevision.bytes.slice(64), first);

	const pluginWrite = (bytes, expected, overwrite = 'false') =>
		callFromPage(page, 'write_plugin_binary_file_cmd', {
			bytes,
			headers: { ...pathHeader, 'X-Quorex-Expected-Revision': expected, 'X-Quorex-Overwrite': overwrite }
		});

	const saved = await pluginWrite([42, 43], firstRevision);
	assert.equal(saved.status, 200, saved.text);
	const { status, revision } = JSON.parse(saved.text);
	assert.equal(status, 'saved');
	assert.notEqual(revision, firstRevision);

	const stale = await pluginWrite([1], firstRevision);
	assert.equal(stale.status, 200, stale.text);
	assert.equal(stale.text, JSON.stringify({ status: 'conflict', actual_revision: revision }));
	const none = await pluginWrite([1], '');
	assert.deepEqual(JSON.parse(none.text), { status: 'conflict', actual_revision: revision });
	assert.deepEqual([...(await readFile(target))], [42, 43]);

	const missingFolder = path.join(folder, 'no-such-folder', 'x.bin');
	const failed = await callFromPage(page, 'write_binary_file_cmd', {
		bytes: [1],
		headers: { 'X-Quorex-Path': encodeHeaderPath(missingFolder) }
	});
	assert.notEqual(failed.status, 200);
	const message = JSON.parse(failed.text);
	assert.ok(message.startsWith(`Failed to write file '${missingFolder}': `), message);
	assert.ok(message.endsWith('(os error 2)'), message);
});

test('a local file whose name holds "#", "?" or "%" is served whole at the page\'s local-file address', async (t) => {
	const { page, errors } = await mainPage();
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-local #?%-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	assert.deepEqual(await readShellState(page), { ready: true }, `page errors: ${errors.join('\n')}`);

	for (const name of ['data ü%.bin', 'cat #1?.png', '100%25 a&b=c.txt']) {
		const target = path.join(folder, name);
		const bytes = [...Buffer.from(name)];
		await writeFile(target, Buffer.from(bytes));
		const served = await page.evaluate(async (url) => {
			const res = await fetch(url, { credentials: 'same-origin' });
			return { status: res.status, bytes: [...new Uint8Array(await res.arrayBuffer())] };
		}, await ownFileAddress(page, localFileUrl(target)));
		assert.equal(served.status, 200, name);
		assert.deepEqual(served.bytes, bytes, name);
	}
});
