export const GREETING = "Hello, Quorex! You've been greeted from C++!";

/** Waits until the main shell shows its greeting or its error, and returns which. */
export async function readGreeting(page) {
	await page.waitForFunction(
		() =>
			document.querySelector('[data-testid="greeting-error"]') ||
			document.querySelector('[data-testid="greeting"]')?.textContent,
		undefined,
		{ timeout: 15_000 }
	);
	const error = page.getByTestId('greeting-error');
	if ((await error.count()) > 0) return { error: await error.textContent() };
	return { text: await page.getByTestId('greeting').textContent() };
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
