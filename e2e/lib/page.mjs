import { after, before } from 'node:test';
import { launchBrowser, startQuorex } from './quorex.mjs';

/** One browser for the tests of a file; the getter answers it once it is up. */
export function sharedBrowser() {
	let browser;
	before(async () => {
		browser = await launchBrowser();
	});
	after(async () => {
		await browser?.close();
	});
	return () => browser;
}

/**
 * Starts the program and loads its main page in a fresh browser context, both closed with
 * the test; `ready` waits for the first center tab, `prepare` seeds the program's folders and
 * `welcome` leaves the first-run tour to show (see `startQuorex`). `why()` explains a failure.
 */
export async function openMainPage(t, browser, { viewport = { width: 1400, height: 900 }, ready = true, prepare, welcome = false, ...contextOptions } = {}) {
	const quorex = await startQuorex([], { prepare, welcome });
	t.after(quorex.stop);
	const context = await browser.newContext({ viewport, ...contextOptions });
	t.after(() => context.close());
	const page = await context.newPage();
	const errors = pageErrors(page);
	const why = () => `page errors:\n${errors.join('\n')}\nstderr:\n${quorex.stderr()}`;
	await page.goto(quorex.url);
	// A new program's first page loads all its code: on a busy machine that takes longer.
	if (ready) await page.waitForSelector('[data-center-tab]', { timeout: 45_000 });
	return { quorex, page, errors, why };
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

