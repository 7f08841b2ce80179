import assert from 'node:assert/strict';
import { access, mkdtemp, readdir, realpath, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 15_000 };

async function waitForPath(file, why) {
	const until = Date.now() + 15_000;
	for (;;) {
		try {
			return await access(file);
		} catch {
			if (Date.now() > until) assert.fail(`${file} never appeared\n${why()}`);
			await new Promise((r) => setTimeout(r, 100));
		}
	}
}

test('New ▸ Add Property makes a plain folder a Workspace Folder and a column menu renames the property', async (t) => {
	const folder = await mkdtemp(path.join(tmpdir(), 'quorex-add-property-'));
	t.after(() => rm(folder, { recursive: true, force: true }));
	await writeFile(path.join(folder, 'a.txt'), 'a');
	await writeFile(path.join(folder, 'b.pdf'), '%PDF-1.4\n');
	await writeFile(path.join(folder, 'c.md'), '# c\n');

	const { quorex, page, errors, why } = await openMainPage(t, browser(), { explorer: folder });
	await waitForNames(page, ['a.txt', 'b.pdf', 'c.md'], why);

	const files = page.getByRole('region', { name: 'Files' });
	// The folder's own menu, from the empty space below the rows.
	const openAddProperty = async () => {
		const box = await files.boundingBox();
		await files.click({ button: 'right', position: { x: 40, y: box.height - 30 } });
		await page.getByRole('menuitem', { name: 'New' }).click();
		await page.getByRole('menuitem', { name: 'Add Property' }).click();
		await item('Text').waitFor(TIMEOUT);
	};
	// A type's row in the Add Property menu, by its name.
	const item = (name) => page.locator(`[data-menu-key^="add-property-"]`).filter({ has: page.getByText(name, { exact: true }) });
	const header = (label) => page.getByRole('columnheader').filter({ hasText: label });

	await openAddProperty();
	await item('Text').click();
	await header('Text').waitFor(TIMEOUT);
	// A new Workspace Folder keeps its bundle under Quorex Home ("local" storage).
	const workspaces = path.join(quorex.dirs.QUOREX_HOME, 'workspaces');
	await waitForPath(workspaces, why);
	const [bundle] = await readdir(workspaces);
	assert.ok(bundle, why());
	await waitForPath(path.join(workspaces, bundle, 'metadata.db'), why);

	for (const type of ['Number', 'Select']) {
		await openAddProperty();
		await item(type).click();
		await header(type).waitFor(TIMEOUT);
	}

	// Formula opens its editor; a second Rating would be refused once one exists.
	await openAddProperty();
	const formula = item('Formula');
	assert.notEqual(await formula.getAttribute('aria-disabled'), 'true', why());
	assert.match(await formula.textContent(), /Calculate a live value from other properties/);
	await page.getByText('Global properties are shared across all Workspaces.').waitFor(TIMEOUT);
	if (process.env.E2E_SCREENSHOTS) await page.screenshot({ path: path.join(process.env.E2E_SCREENSHOTS, 'add-property-menu.png') });
	await page.keyboard.press('Escape');
	await page.keyboard.press('Escape');

	// The Text column's menu renames the property.
	await header('Text').click();
	const name = page.getByRole('textbox', { name: 'Property name' });
	await name.waitFor(TIMEOUT);
	await name.fill('Summary');
	await name.press('Enter');
	await header('Summary').waitFor(TIMEOUT);
	assert.equal(await header('Text').count(), 0);

	await page.keyboard.press('Escape');
	await page.locator('.qrx-context-menu-backdrop').waitFor({ state: 'detached', ...TIMEOUT });

	// The Select column's menu creates an option from the search field.
	await header('Select').click();
	await page.getByRole('menuitem', { name: 'Configure property' }).click();
	const search = page.getByRole('textbox', { name: 'Search or create...' });
	await search.fill('Urgent');
	await page.getByText('Create "Urgent"').waitFor(TIMEOUT);
	await search.press('Enter');
	await page.locator('[data-option="Urgent"]').waitFor(TIMEOUT);
	await search.fill('urgent');
	assert.equal(await page.getByText('Create "urgent"').count(), 0);

	// Dragging an option below another reorders the list, and the new order is stored.
	await search.fill('Later');
	await search.press('Enter');
	await page.locator('[data-option="Later"]').waitFor(TIMEOUT);
	await search.fill('');
	const optionOrder = () => page.locator('.option-list__row').evaluateAll((rows) => rows.map((r) => r.dataset.option));
	assert.deepEqual(await optionOrder(), ['Urgent', 'Later']);
	const from = await page.locator('[data-option="Urgent"]').boundingBox();
	const to = await page.locator('[data-option="Later"]').boundingBox();
	// The row's free space, right of its chip.
	const x = from.x + from.width * 0.6;
	await page.mouse.move(x, from.y + from.height / 2);
	await page.mouse.down();
	await page.mouse.move(x, from.y + from.height / 2 + 10, { steps: 3 });
	await page.mouse.move(x, to.y + to.height * 0.8, { steps: 10 });
	await page.mouse.up();
	await page.waitForFunction(() => [...document.querySelectorAll('.option-list__row')].map((r) => r.dataset.option).join() === 'Later,Urgent', null, TIMEOUT)
		.catch(async () => assert.fail(`the dragged option did not move: ${await optionOrder()}; ${why()}`));
	const storedOrder = async () => {
		const properties = await callCore(page, 'get_properties_cmd', { workspacePath: await realpath(folder) });
		return properties.find((p) => p.displayName === 'Select')?.config?.options?.map((o) => o.value);
	};
	const until = Date.now() + 10_000;
	while ((await storedOrder())?.join() !== 'Later,Urgent' && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
	assert.deepEqual(await storedOrder(), ['Later', 'Urgent'], 'the new order is stored');
	assert.deepEqual(errors.filter((e) => !e.startsWith('Failed to load resource')), []);
});
