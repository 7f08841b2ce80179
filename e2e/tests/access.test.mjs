import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { authCookie, launchBrowser, rawPost, serveHtml, startQuorex } from '../lib/quorex.mjs';
import { readShellState } from '../lib/page.mjs';

describe('a page from another loopback origin', () => {
	let browser;
	before(async () => {
		browser = await launchBrowser();
	});
	after(async () => {
		await browser?.close();
	});

	test('is refused even in the browser that holds the session cookie', async (t) => {
		const quorex = await startQuorex();
		t.after(quorex.stop);
		const context = await browser.newContext();
		t.after(() => context.close());
		const page = await context.newPage();
		await page.goto(quorex.url);
		assert.deepEqual(await readShellState(page), { ready: true });

		const session = (await context.cookies(quorex.origin)).filter((c) => c.httpOnly);
		assert.ok(session.length > 0, 'opening the auth URL sets an HttpOnly cookie');
		for (const cookie of session) assert.equal(cookie.sameSite, 'Strict', `${cookie.name} is SameSite=Strict`);

		const target = `${quorex.origin}/ipc/greet`;
		const other = await serveHtml(`<!doctype html><script>
			fetch(${JSON.stringify(target)}, {
				method: 'POST',
				body: '{"name":"x"}',
				headers: { 'Content-Type': 'application/json' },
				credentials: 'include',
				mode: 'no-cors'
			});
		</script>`);
		t.after(other.close);

		const answered = page.waitForResponse((res) => res.url() === target, { timeout: 15_000 });
		await page.goto(other.origin + '/');
		const res = await answered;
		const sent = await res.request().allHeaders();
		assert.equal(sent.origin, other.origin);
		assert.ok(
			session.every((c) => (sent.cookie ?? '').includes(`${c.name}=`)),
			`the cross-origin request carried the session cookie (cookie header: ${sent.cookie})`
		);
		assert.equal(res.status(), 403);
	});
});

describe('direct requests to /ipc', () => {
	let quorex;
	let cookie;
	before(async () => {
		quorex = await startQuorex();
		({ cookie } = await authCookie(quorex.url));
	});
	after(async () => {
		await quorex?.stop();
	});

	const greet = (headers) =>
		fetch(`${quorex.origin}/ipc/greet`, {
			method: 'POST',
			headers: { 'Content-Type': 'application/json', ...headers },
			body: JSON.stringify({ name: 'e2e' })
		}).then(async (res) => ({ status: res.status, body: await res.text() }));

	const cases = [
		['without the cookie', () => greet({}), 403],
		['with the cookie but a foreign Origin', () => greet({ Cookie: cookie, Origin: 'http://evil.example' }), 403],
		[
			'with the cookie but another Host',
			() =>
				rawPost(quorex.port, '/ipc/greet', {
					headers: { Host: `localhost:${quorex.port}`, Cookie: cookie, 'Content-Type': 'application/json' },
					body: JSON.stringify({ name: 'e2e' })
				}),
			403
		],
		['with the cookie and no Origin', () => greet({ Cookie: cookie }), 200],
		['with the cookie and its own Origin', () => greet({ Cookie: cookie, Origin: quorex.origin }), 200]
	];

	for (const [name, send, status] of cases) {
		test(`are answered ${status} ${name}`, async () => {
			const res = await send();
			assert.equal(res.status, status, `body: ${res.body}`);
			if (status === 200) assert.equal(JSON.parse(res.body), "Hello, e2e! You've been greeted from C++!");
		});
	}

	test('a wrong auth token grants nothing', async () => {
		const wrong = new URL(quorex.url);
		wrong.searchParams.set('token', '0'.repeat(wrong.searchParams.get('token')?.length || 32));
		const res = await fetch(wrong, { redirect: 'manual' });
		const given = res.headers.getSetCookie().map((c) => c.split(';')[0]).join('; ');
		assert.equal((await greet(given ? { Cookie: given } : {})).status, 403);
	});
});
