import assert from 'node:assert/strict';
import { mkdtemp, realpath } from 'node:fs/promises';
import path from 'node:path';
import { after, before } from 'node:test';
import { authCookie, launchBrowser, startQuorex } from './quorex.mjs';

const DEFAULT_VIEWPORT = { width: 1400, height: 900 };

/**
 * One browser for the tests of a file; the getter answers it once it is up, and its `launched`
 * promise when it is (a file's hooks start as they are declared, each without waiting for the last).
 */
export function sharedBrowser() {
	let browser;
	let launched;
	before(async () => {
		launched = launchBrowser();
		browser = await launched;
	});
	after(async () => {
		await browser?.close();
	});
	const getter = () => browser;
	getter.launched = () => launched;
	return getter;
}

/**
 * The center snapshot of one Explorer tab on `folder` (with any further `pane` fields), its ids
 * made from `id`.
 */
export function explorerSnapshot(id, folder, pane = {}) {
	return {
		version: 1,
		root: { kind: 'group', id: `${id}-g`, tabIds: [`${id}-t`], activeTabId: `${id}-t` },
		activeGroupId: `${id}-g`,
		tabs: [{ kind: 'explorer', id: `${id}-t`, pinned: false, pane: { id: `${id}-p`, path: folder, historyStack: [folder], historyIndex: 0, ...pane } }]
	};
}

/** A stored Layout record named `name` holding `snapshot`, as commit_layout_cmd takes it. */
export function layoutRecord(id, snapshot, name = 'Explorer') {
	const now = Date.now();
	return { id, name, icon: null, colorJson: null, createdAtUnixMs: now, updatedAtUnixMs: now, snapshotJson: JSON.stringify(snapshot) };
}

/**
 * Logs `context` in to the program as its login link does, after storing the Layout `commits` (as
 * commit_layout_cmd takes them), so that the page's first load shows them; answers the address the
 * link leads to.
 */
async function logInWithLayouts(quorex, context, commits) {
	const { cookie, location, setCookie } = await authCookie(quorex.url);
	for (const commit of commits) {
		const res = await fetch(`${quorex.origin}/ipc/commit_layout_cmd`, {
			method: 'POST',
			headers: { 'Content-Type': 'application/json', Cookie: cookie },
			body: JSON.stringify({ commit })
		});
		if (!res.ok) throw new Error(`the Layout ${commit.upsert.id} was refused: ${await res.text()}`);
	}
	await context.addCookies(
		setCookie.map((line) => {
			const [pair, ...attributes] = line.split(';').map((part) => part.trim());
			const [name, value] = pair.split('=');
			const flag = (key) => attributes.find((a) => a.toLowerCase().startsWith(key.toLowerCase()));
			return { name, value, url: quorex.origin, httpOnly: Boolean(flag('HttpOnly')), sameSite: flag('SameSite')?.split('=')[1] ?? 'Lax' };
		})
	);
	return new URL(location, quorex.origin).href;
}

/**
 * Starts the program and loads its main page in a fresh browser context, both closed with
 * the test; `ready` waits for the first center tab, `prepare` seeds the program's folders and
 * `welcome` leaves the first-run tour to show (see `startQuorex`). With `explorer` (a folder, or a
 * call that answers one from the program's folders) the first load shows one Explorer tab on it, as
 * `openInExplorerTab` does after a reload. `why()` explains a failure.
 */
export async function openMainPage(t, browser, { viewport = DEFAULT_VIEWPORT, ready = true, prepare, welcome = false, explorer, ...contextOptions } = {}) {
	// The program starts while the browser opens the page's context.
	const [started, opened] = await Promise.allSettled([
		startQuorex([], { prepare, welcome }),
		browser.newContext({ viewport, ...contextOptions }).then(async (context) => ({ context, page: await context.newPage() }))
	]);
	if (started.status === 'fulfilled') t.after(started.value.stop);
	if (opened.status === 'fulfilled') t.after(() => opened.value.context.close());
	for (const settled of [started, opened]) if (settled.status === 'rejected') throw settled.reason;
	const quorex = started.value;
	const { page } = opened.value;
	const errors = pageErrors(page);
	const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	const folder = typeof explorer === 'function' ? explorer(quorex.dirs) : explorer;
	const id = `explorer-${process.pid}-first`;
	const onFolder = () => logInWithLayouts(quorex, opened.value.context, [{ upsert: layoutRecord(id, explorerSnapshot(id, folder)), activeLayoutId: id }]);
	await page.goto(folder ? await onFolder() : quorex.url);
	// A new program's first page loads all its code: on a busy machine that takes longer.
	if (ready) await page.waitForSelector('[data-center-tab]', { timeout: 45_000 });
	return { quorex, page, errors, why };
}

/**
 * One program and loaded main page for the tests of a file, for tests that each work in a folder of
 * their own: started before the first test, which finds the window's deferred start finished. The
 * returned call hands a test the page at its `viewport`; the test then opens its own folder (which
 * loads the page again, so nothing a test leaves on the page reaches the next). What the program keeps
 * in its home (Layouts, favourites, Recents, settings) is the file's: a test that needs a fresh home,
 * the tour or a second window opens its own page with `openMainPage`.
 * The login link works once: a second page on the same program would be refused, so there is one.
 * `contextOptions` (a time zone, a locale) are the browser context's, for every test of the file.
 * With `inPlace`, a test's folder opens without loading the page again (`inPlaceOpener`): the window
 * switches to a Layout of that folder as a person does in the Navigator, which replaces every tab.
 * `prepare` seeds the program's folders before it starts, for every test of the file (see `startQuorex`).
 */
export function sharedMainPage(browser, { inPlace = false, prepare, ...contextOptions } = {}) {
	let shared;
	before(async () => {
		const quorex = await startQuorex([], { prepare });
		shared = { quorex };
		const context = await (await browser.launched()).newContext({ viewport: DEFAULT_VIEWPORT, ...contextOptions });
		shared.context = context;
		const page = await context.newPage();
		const errors = pageErrors(page);
		const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
		Object.assign(shared, { page, errors, why });
		if (inPlace) {
			// Both Layouts the tests' folders open in are stored before the first load, so the window lists them.
			const switcher = layoutSwitcher(page, errors);
			await page.goto(await logInWithLayouts(quorex, context, switcher.first(quorex.dirs.HOME)));
			inPlaceOpeners.set(page, switcher.open);
		} else await page.goto(quorex.url);
		await page.waitForSelector('[data-center-tab]', { timeout: 45_000 });
		await whenIdle(page);
	});
	// The browser may have closed first (its hook is the file's earlier one).
	after(async () => {
		await shared?.context?.close().catch(() => {});
		await shared?.quorex.stop();
	});
	let fromNextDocument;
	return async ({ viewport = DEFAULT_VIEWPORT } = {}) => {
		const { quorex, page, errors, why } = shared;
		// Each test's errors, routes and request watchers are its own. The last test's page logs until
		// this test loads its own folder (a late answer for a file since removed): its errors are dropped
		// once the next document comes.
		errors.length = 0;
		if (fromNextDocument) page.off('framenavigated', fromNextDocument);
		const dropUntilLoaded = (frame) => {
			if (frame !== page.mainFrame()) return;
			errors.length = 0;
			page.off('framenavigated', dropUntilLoaded);
			fromNextDocument = undefined;
		};
		fromNextDocument = dropUntilLoaded;
		page.on('framenavigated', dropUntilLoaded);
		for (const event of ['request', 'response', 'websocket', 'dialog']) page.removeAllListeners(event);
		await page.unrouteAll({ behavior: 'ignoreErrors' });
		await page.setViewportSize(viewport);
		// What stays open over the window after that goes with a reload.
		if (inPlace && !(await closeOverlays(page))) {
			await page.reload();
			await page.waitForSelector('[data-center-tab]', { timeout: 45_000 });
		}
		return { quorex, page, errors, why };
	};
}

const inPlaceOpeners = new WeakMap();

/** How a shared page opens a center snapshot without loading again, if it does (see `sharedMainPage`). */
export const inPlaceOpener = (page) => inPlaceOpeners.get(page);

const OVERLAY = '[role="dialog"], [role="alertdialog"], [role="menu"]';

/**
 * Closes what the last test left open over the window (dialogs, menus, the command bar) as a person
 * does: Escape, then a dialog's own Cancel or Close for one that Escape leaves open. Answers whether
 * nothing is left open.
 */
async function closeOverlays(page) {
	const open = page.locator(OVERLAY).filter({ visible: true });
	for (let i = 0; i < 5 && (await open.count()) > 0; i++) {
		await page.keyboard.press('Escape');
		await page.waitForTimeout(100);
	}
	for (let i = 0; i < 3 && (await open.count()) > 0; i++) {
		const button = open.last().getByRole('button', { name: /^(Cancel|Close)$/ }).last();
		if (!(await button.isVisible())) break;
		await button.click({ timeout: 3_000 }).catch(() => {});
		await page.waitForTimeout(100);
	}
	return (await open.count()) === 0;
}

const FILE_SHOWN = '[data-module="preview"] .preview-module__surface > *';

/**
 * Clears the selection the File panel shows, as a click on the listing below its rows does; answers
 * whether the panel shows no file now.
 */
async function deselected(page) {
	if ((await page.locator(FILE_SHOWN).count()) === 0) return true;
	const grids = page.locator('[role="grid"]:has([role="row"][data-path])').filter({ visible: true });
	if ((await grids.count()) !== 1) return false;
	const grid = await grids.elementHandle({ timeout: 1_000 }).catch(() => null);
	const box = await grid?.boundingBox();
	if (!box) return false;
	const below = await page.evaluate(
		(top) => Math.max(top, ...[...document.querySelectorAll('[role="grid"] [role="row"][data-path]')].map((r) => r.getBoundingClientRect().bottom)),
		box.y
	);
	if (below > box.y + box.height - 20) return false;
	const clicked = await grid.click({ position: { x: box.width * 0.6, y: box.height - 10 }, timeout: 3_000 }).then(() => true, () => false);
	if (!clicked) return false;
	return page
		.waitForFunction((shown) => !document.querySelector(shown), FILE_SHOWN, { timeout: 3_000 })
		.then(() => true, () => false);
}

/**
 * Opens a center snapshot on `page` by switching between two Layouts of its own: the snapshot is stored
 * in the one not shown, whose Navigator row is then clicked; the window asks the Layout for its tabs
 * as it switches. `first(folder)` answers the commits that store both on `folder` before the page's
 * first load, the first one shown; `open(snapshot)` switches.
 * The page's errors until the new tabs are shown are the last test's, and are dropped.
 */
function layoutSwitcher(page, errors) {
	const ids = [`in-place-${process.pid}-a`, `in-place-${process.pid}-b`];
	let shown;
	const first = (folder) => {
		shown = ids[0];
		return [
			{ upsert: layoutRecord(ids[1], explorerSnapshot(`${ids[1]}-home`, folder), 'Explorer 2') },
			{ upsert: layoutRecord(ids[0], explorerSnapshot(`${ids[0]}-home`, folder)), activeLayoutId: ids[0] }
		];
	};
	const row = (id) => page.locator(`[data-navigator-row="layout:${id}"]`);
	const upsert = (id, snapshot, { name = 'Explorer', activate = false } = {}) =>
		callCore(page, 'commit_layout_cmd', { commit: { upsert: layoutRecord(id, snapshot, name), ...(activate ? { activeLayoutId: id } : {}) } });
	const reloadOnto = async (id, snapshot) => {
		await upsert(id, snapshot, { activate: true });
		await page.reload();
		shown = id;
	};
	const open = async (snapshot) => {
		const next = ids[shown === ids[0] ? 1 : 0];
		await upsert(next, snapshot);
		// A test that hid the Navigator or its Layouts leaves no row to click, and one whose File panel
		// still shows a file is left for a reload (a switch then breaks the panel): the page loads again.
		if (!(await row(next).isVisible()) || !(await deselected(page))) return reloadOnto(next, snapshot);
		await row(next).click();
		await page
			.waitForFunction((id) => document.querySelector(`[data-navigator-row="layout:${id}"]`)?.getAttribute('aria-current') === 'location', next, {
				timeout: 15_000
			})
			.catch(() => assert.fail(`the window did not switch to the test's Layout\n${errors.join('\n')}`));
		shown = next;
		errors.length = 0;
	};
	return { first, open };
}

/** A new folder in the shared program's home, for the folders of one test. */
export async function testFolder(quorex) {
	return realpath(await mkdtemp(path.join(quorex.dirs.HOME, 'test-')));
}

/** Resolves once the page's main thread has been free for a few whole idle periods in a row (at most `timeout` ms). */
function whenIdle(page, { periods = 4, timeout = 15_000 } = {}) {
	return page.evaluate(
		([periods, timeout]) =>
			new Promise((resolve) => {
				const end = performance.now() + timeout;
				let free = 0;
				const next = () =>
					requestIdleCallback((deadline) => {
						// A whole idle period is 50 ms: one cut short means a task waits.
						free = deadline.timeRemaining() >= 49 ? free + 1 : 0;
						if (free >= periods || performance.now() > end) resolve();
						else next();
					});
				next();
			}),
		[periods, timeout]
	);
}

/** Waits until the main window is ready or shows why it is not, and returns which. */
export async function readShellState(page) {
	await page.waitForFunction(
		() =>
			document.querySelector('[data-testid="main-shell"]') ||
			document.querySelector('[data-testid="startup-error"]') ||
			document.querySelector('[data-testid="bootstrap-error"]'),
		undefined,
		{ timeout: 15_000 }
	);
	if ((await page.getByTestId('main-shell').count()) > 0) return { ready: true };
	const error = page.locator('[data-testid="startup-error"], [data-testid="bootstrap-error"]');
	return { error: await error.first().textContent() };
}

/** Collects what the page logs as errors, to explain a failure. */
export function pageErrors(page) {
	const errors = [];
	page.on('pageerror', (err) => errors.push(String(err)));
	page.on('console', (msg) => {
		if (msg.type() === 'error') errors.push(msg.text());
	});
	return errors;
}

/** Calls a core command from the page, with the page's own credentials. */
/** The window's own address of a local file: the interface's form of it, with the key the page was given. */
export async function ownFileAddress(page, address) {
	const key = await page.evaluate(() => sessionStorage.getItem('quorex-assets'));
	return address.replace('/__quorex/asset/', `/__quorex/asset/${key}/`);
}

export function callCore(page, name, args) {
	return page.evaluate(
		async ([name, args]) => {
			const res = await fetch('/ipc/' + name, {
				method: 'POST',
				headers: { 'Content-Type': 'application/json' },
				body: JSON.stringify(args ?? {}),
				credentials: 'same-origin'
			});
			const text = await res.text();
			if (!res.ok) throw new Error(text);
			return text === '' ? null : JSON.parse(text);
		},
		[name, args]
	);
}

/** Runs a command from the command bar, waiting until the bar offers it (and no dialog is up). */
export async function runCommand(page, label, { timeout = 20_000 } = {}) {
	const deadline = Date.now() + timeout;
	// Shortcuts wait while a dialog is up, also while a closed one fades out.
	await page.waitForFunction(() => !document.querySelector('[role="dialog"][aria-modal="true"]'), undefined, { timeout });
	for (;;) {
		await page.keyboard.press('Control+P');
		const search = page.getByPlaceholder('Search commands...');
		await search.waitFor({ timeout });
		await search.fill(label);
		const none = await page.getByText(`No commands match "${label}"`).isVisible();
		if (!none) return search.press('Enter');
		if (Date.now() > deadline) throw new Error(`the command bar offers no "${label}"`);
		await search.press('Escape');
		await page.waitForTimeout(250);
	}
}

