import assert from 'node:assert/strict';
import { mkdtemp, open, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { sharedBrowser, sharedMainPage } from '../lib/page.mjs';
import { openInExplorerTab, rowNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
// Each test lists a folder of its own.
const mainPage = sharedMainPage(browser, { locale: 'en-US' });

const TIMEOUT = { timeout: 20_000 };

test('a folder too large to sort on the page sorts on the worker, both ways', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-large-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const names = Array.from({ length: 6_000 }, (_, i) => `${['Report ', 'note-', 'IMG_'][i % 3]}${(i * 7919) % 10_007}.txt`);
	for (let i = 0; i < names.length; i += 200) {
		await Promise.all(names.slice(i, i + 200).map(async (name) => (await open(path.join(folder, name), 'w')).close()));
	}
	const sorted = [...names].sort(new Intl.Collator('en', { numeric: false }).compare);

	const { quorex, page, errors } = await mainPage();
	const warnings = [];
	const onWarning = (msg) => msg.type() === 'warning' && warnings.push(msg.text());
	page.on('console', onWarning);
	t.after(() => page.off('console', onWarning));
	const why = () => `page errors:\n${errors.join('\n')}\nwarnings:\n${warnings.join('\n')}\nstderr:\n${quorex.stderr()}`;

	await openInExplorerTab(page, folder);
	const firstRow = (name) =>
		page
			.waitForFunction(
				(p) => document.querySelector('[role="grid"] [role="row"][data-path][aria-rowindex="1"]')?.getAttribute('data-path') === p,
				path.join(folder, name),
				TIMEOUT
			)
			.catch(async () => assert.fail(`expected ${name} first, saw ${(await rowNames(page)).slice(0, 3)}; ${why()}`));

	await firstRow(sorted[0]);
	await page.locator('[role="columnheader"][data-column-id="name"]').click({ modifiers: ['Control'] });
	await firstRow(sorted.at(-1));
	assert.deepEqual((await rowNames(page)).slice(0, 5), sorted.slice(-5).reverse(), why());
	assert.equal(await page.getByRole('grid').getAttribute('aria-rowcount'), String(names.length));
	assert.ok(!warnings.some((w) => w.includes('worker')), why());
	assert.deepEqual(errors.filter((e) => !e.includes('404')), [], why());
});

test('an outside change while scrolled mid-list keeps every drawn frame in sorted order', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-large-change-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	const names = Array.from({ length: 6_000 }, (_, i) => `item ${String((i * 7919) % 6_000).padStart(5, '0')}.txt`);
	for (let i = 0; i < names.length; i += 200) {
		await Promise.all(names.slice(i, i + 200).map(async (name) => (await open(path.join(folder, name), 'w')).close()));
	}

	const { quorex, page, errors, why } = await mainPage();
	await openInExplorerTab(page, folder);
	const rowCount = (n) =>
		page.waitForFunction((n) => document.querySelector('[role="grid"]')?.getAttribute('aria-rowcount') === String(n), n, TIMEOUT);
	await rowCount(names.length);
	// Scrolled to the middle, past the rows a provisional order puts in place.
	await page.evaluate(() => {
		const grid = document.querySelector('[role="grid"]');
		grid.scrollTop = grid.scrollHeight / 2;
	});
	// Until the worker's first order is drawn there.
	const drawnNames = () =>
		[...document.querySelectorAll('[role="grid"] [role="row"][data-path][aria-rowindex]')]
			.sort((a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex')))
			.map((r) => r.getAttribute('data-path').split('/').pop());
	await page.waitForFunction(
		(source) => {
			const rows = new Function(`return (${source})()`)();
			const first = document.querySelector('[role="grid"] [role="row"][data-path][aria-rowindex]');
			return Number(first?.getAttribute('aria-rowindex')) > 1000 && rows.length > 5 && rows.every((name, i) => i === 0 || rows[i - 1] < name);
		},
		drawnNames.toString(),
		TIMEOUT
	);

	// Each frame: the drawn rows' names in row order; and every long task.
	await page.evaluate(() => {
		const probe = (window.__orderProbe = { frames: [], tasks: [], stop: false });
		new PerformanceObserver((list) => probe.tasks.push(...list.getEntries().map((e) => e.duration))).observe({ type: 'longtask' });
		const sample = () => {
			const rows = [...document.querySelectorAll('[role="grid"] [role="row"][data-path][aria-rowindex]')]
				.sort((a, b) => Number(a.getAttribute('aria-rowindex')) - Number(b.getAttribute('aria-rowindex')))
				.map((r) => r.getAttribute('data-path').split('/').pop());
			probe.frames.push(rows);
			if (!probe.stop) requestAnimationFrame(sample);
		};
		requestAnimationFrame(sample);
	});
	await (await open(path.join(folder, 'item 03000.5.txt'), 'w')).close();
	await rm(path.join(folder, 'item 02999.txt'));
	await rowCount(names.length);
	await page.waitForFunction(() => document.querySelector('[role="grid"] [role="row"][data-path$="/item 03000.5.txt"]') !== null, undefined, TIMEOUT).catch(() => {});
	await page.waitForTimeout(500);
	const { frames, tasks } = await page.evaluate(() => {
		window.__orderProbe.stop = true;
		return window.__orderProbe;
	});

	const collator = new Intl.Collator('en', { numeric: false });
	const unsorted = frames.filter((rows) => rows.some((name, i) => i > 0 && collator.compare(rows[i - 1], name) > 0));
	assert.ok(frames.length > 5, `sampled ${frames.length} frames; ${why()}`);
	assert.deepEqual(unsorted.slice(0, 1), [], `${unsorted.length} of ${frames.length} frames out of order (the first ${unsorted[0]}); ${why()}`);
	assert.ok(frames.at(-1).includes('item 03000.5.txt') && !frames.at(-1).includes('item 02999.txt'), `last frame ${frames.at(-1)}; ${why()}`);
	// Generous: the machine is shared and CI may be slower; a frozen window takes seconds.
	assert.ok(Math.max(0, ...tasks) < 1500, `long tasks ${tasks.map(Math.round)}; ${why()}`);
	assert.deepEqual(errors.filter((e) => !e.includes('404')), [], why());
});
