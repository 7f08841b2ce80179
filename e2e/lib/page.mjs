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
