import assert from 'node:assert/strict';
import { test } from 'node:test';
import { coreCaller, startQuorex } from '../lib/quorex.mjs';

test('a share connected as SERVER and then as server is one bookmark', async (t) => {
	const quorex = await startQuorex();
	t.after(quorex.stop);
	const call = await coreCaller(quorex);
	const why = () => `stderr:\n${quorex.stderr()}`;
	const first = await call('upsert_network_bookmark_cmd', { req: { host: 'SERVER', share: 'Docs' } });
	const second = await call('upsert_network_bookmark_cmd', { req: { host: 'server', share: 'Docs', port: 445 } });
	assert.equal(second.id, first.id, why());
	const listed = await call('list_network_bookmarks_cmd', {});
	assert.deepEqual(listed, [
		{ id: first.id, host: 'server', share: 'Docs', port: 445, label: 'server/Docs', canonicalUrl: 'smb://server/Docs' }
	]);
	await assert.rejects(call('upsert_network_bookmark_cmd', { req: { host: ' ', share: 'Docs' } }), /Host and share are required/);
	assert.equal((await call('list_network_bookmarks_cmd', {})).length, 1);
});
