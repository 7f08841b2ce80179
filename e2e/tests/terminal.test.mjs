import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

const bottom = (page) => page.locator('[data-module-panel="bottom"]');

/** The emulator's rows as drawn, trailing blanks dropped. */
function rows(page) {
	return page.evaluate(() =>
		[...document.querySelectorAll('[data-module-panel="bottom"] .xterm-rows > div')].map((row) =>
			(row.textContent ?? '').replace(/\s+$/, '')
		)
	);
}

async function waitForRow(page, matches, why) {
	const deadline = Date.now() + 15_000;
	let seen = [];
	while (Date.now() < deadline) {
		seen = await rows(page);
		const found = seen.find((row) => matches(row));
		if (found !== undefined) return found;
		await page.waitForTimeout(100);
	}
	assert.fail(`no row matched; rows:\n${seen.join('\n')}\n${why()}`);
}

async function typeLine(page, text) {
	await bottom(page).locator('.xterm').click();
	await page.keyboard.type(text);
	await page.keyboard.press('Enter');
}

const sessionOf = (page) => bottom(page).locator('[data-terminal-session]').getAttribute('data-terminal-session');

async function waitForNewSession(page, old) {
	await page.waitForFunction(
		(previous) => {
			const id = document.querySelector('[data-module-panel="bottom"] [data-terminal-session]')?.getAttribute('data-terminal-session');
			return id && id !== previous;
		},
		old,
		TIMEOUT
	);
	return sessionOf(page);
}

/** The shell's pid as `echo $$` prints it on a row of its own. */
async function shellPid(page, why) {
	const before = new Set((await rows(page)).filter((row) => /^\d+$/.test(row)));
	await typeLine(page, 'echo $$');
	const row = await waitForRow(page, (r) => /^\d+$/.test(r) && !before.has(r), why);
	return Number(row);
}

async function assertEnded(page, id, pid, why) {
	await assert.rejects(callCore(page, 'write_terminal_cmd', { id, data: [65] }), /Terminal session not found/, why());
	const deadline = Date.now() + 5_000;
	while (existsSync(`/proc/${pid}`) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
	assert.ok(!existsSync(`/proc/${pid}`), `shell ${pid} is still running; ${why()}`);
}

test('the terminal panel runs shells in tabs that replay, end, and end with their window', async (t) => {
	const { page, why } = await openMainPage(t, browser());
	await page.getByRole('button', { name: 'Show Bottom Dock' }).click();
	await bottom(page).locator('.xterm-rows').waitFor(TIMEOUT);
	await page.waitForFunction(() => document.querySelector('[data-terminal-session]')?.getAttribute('data-terminal-session'), undefined, TIMEOUT);
	const first = await sessionOf(page);

	const firstPid = await shellPid(page, why);
	assert.ok(existsSync(`/proc/${firstPid}`), `the shell ${firstPid} runs; ${why()}`);
	await typeLine(page, 'echo hello');
	await waitForRow(page, (row) => row === 'hello', why);

	// A second tab, then back: the first shell's output is drawn again.
	await bottom(page).getByRole('button', { name: 'New terminal' }).click();
	const second = await waitForNewSession(page, first);
	assert.equal(await bottom(page).locator('[data-terminal-tab]').count(), 2);
	await page.waitForFunction(
		() => ![...document.querySelectorAll('[data-module-panel="bottom"] .xterm-rows > div')].some((r) => r.textContent?.trim() === 'hello'),
		undefined,
		TIMEOUT
	);
	const secondPid = await shellPid(page, why);
	await bottom(page).locator('[data-terminal-tab]').first().click();
	await waitForNewSession(page, second);
	await waitForRow(page, (row) => row === 'hello', why);

	await typeLine(page, 'exit');
	await waitForRow(page, (row) => row.includes('[Terminal session ended]'), why);

	// Closing the live second tab ends its shell.
	const secondTab = bottom(page).locator('[data-terminal-tab]').nth(1);
	await secondTab.hover();
	await secondTab.getByRole('button', { name: 'Close terminal' }).click();
	await page.waitForFunction(() => document.querySelectorAll('[data-module-panel="bottom"] [data-terminal-tab]').length === 1, undefined, TIMEOUT);
	await assertEnded(page, second, secondPid, why);

	// A reload ends the shells the page had started.
	await bottom(page).getByRole('button', { name: 'New terminal' }).click();
	const third = await waitForNewSession(page, first);
	const thirdPid = await shellPid(page, why);
	await page.reload();
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await assertEnded(page, third, thirdPid, why);
	await assert.rejects(callCore(page, 'write_terminal_cmd', { id: first, data: [65] }), /Terminal session not found/);
});

test('a shell outlives a dropped event socket, and a lost one says so and offers a new one', async (t) => {
	const { page, why } = await openMainPage(t, browser());
	// Keeps the page's sockets, and can keep a new one from reaching the core.
	await page.context().addInitScript(() => {
		const Native = window.WebSocket;
		window.__sockets = [];
		window.__holdSockets = false;
		window.WebSocket = class extends Native {
			constructor(url, protocols) {
				super(window.__holdSockets ? String(url).replace('/__quorex/events', '/__quorex/held') : url, protocols);
				window.__sockets.push(this);
			}
		};
	});
	await page.reload();
	await page.waitForSelector('[data-center-tab]', TIMEOUT);
	await page.getByRole('button', { name: 'Show Bottom Dock' }).click();
	await bottom(page).locator('.xterm-rows').waitFor(TIMEOUT);
	await page.waitForFunction(() => document.querySelector('[data-terminal-session]')?.getAttribute('data-terminal-session'), undefined, TIMEOUT);
	const first = await sessionOf(page);
	await typeLine(page, 'echo one-$((0+1))');
	await waitForRow(page, (row) => row === 'one-1', why);

	const socketsOpen = () =>
		page.waitForFunction(() => window.__sockets.at(-1)?.readyState === WebSocket.OPEN && window.__sockets.length > 1, undefined, TIMEOUT);
	await page.evaluate(() => window.__sockets.at(-1).close());
	await socketsOpen();
	await typeLine(page, 'echo after-$((40+2))');
	await waitForRow(page, (row) => row === 'after-42', why);
	assert.equal(await sessionOf(page), first);

	// The socket drops and stays away while the shell ends: the page never hears of its end,
	// and the next key finds it gone.
	await page.evaluate(() => {
		window.__holdSockets = true;
		window.__sockets.at(-1).close();
	});
	await callCore(page, 'kill_terminal_cmd', { id: first });
	await typeLine(page, 'echo lost');
	await waitForRow(page, (row) => row.includes('[Terminal session ended]'), why);
	await page.evaluate(() => (window.__holdSockets = false));
	await socketsOpen();
	await bottom(page).getByRole('button', { name: 'Start another shell' }).click();
	await waitForNewSession(page, first);
	await typeLine(page, 'echo fresh-$((1+1))');
	await waitForRow(page, (row) => row === 'fresh-2', why);
	assert.equal(await bottom(page).getByRole('button', { name: 'Start another shell' }).count(), 0);
});
