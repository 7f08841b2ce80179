// The developer page `/scrivet` of one program that a file's tests share: started before them with the
// notes `prepare` writes, stopped after them. One browser context holds the session cookie of the
// program's one-time address for every page.
import { after, before } from 'node:test';
import { startQuorex } from './quorex.mjs';

export function sharedWorkbench(browser, prepare) {
	let quorex;
	let context;
	before(async () => {
		quorex = await startQuorex([], { prepare });
	});
	after(async () => {
		await context?.close();
		await quorex?.stop();
	});
	/** A new page on `/scrivet` in `view`, closed when the test ends. */
	return async function openWorkbench(t, view = 'rows') {
		if (!context) {
			context = await browser().newContext({ viewport: { width: 1600, height: 1000 } });
			const first = await context.newPage();
			await first.goto(quorex.url);
			await first.close();
		}
		const page = await context.newPage();
		t.after(() => page.close());
		await page.goto(`${quorex.origin}/scrivet`);
		await page.getByTestId('scrivet-workbench').waitFor({ timeout: 15_000 });
		await page.getByLabel('View').selectOption(view);
		return page;
	};
}
