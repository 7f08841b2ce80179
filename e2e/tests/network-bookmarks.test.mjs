import assert from 'node:assert/strict';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();

test('a share connected as SERVER and then as server is one bookmark', async (t) => {
	const { page, why } = await openMainPage(t, browser());
	const first = await callCore(page, 'upsert_network_bookmark_cmd', { req: { host: 'SERVER', share: 'Docs' } });
	const second = await callCore(page, 'upsert_network_bookmark_cmd', { req: { host: 'server', share: 'Docs', port: 445 } });
	assert.equal(second.id, first.id, why());
	const listed = await callCore(page, 'list_network_bookmarks_cmd', {});
	assert.deepEqual(listed, [
		{ id: first.id, host: 'server', share: 'Docs', port: 445, label: 'server/Docs', canonicalUrl: 'smb://server/Docs' }
	]);
	await assert.rejects(callCore(page, 'upsert_network_bookmark_cmd', { req: { host: ' ', share: 'Docs' } }), /Host and share are required/);
	assert.equal((await callCore(page, 'list_network_bookmarks_cmd', {})).length, 1);
});
