import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openSettings, routeBases, serveRegistry } from '../lib/community.mjs';
import { callCore, openMainPage, runCommand, sharedBrowser } from '../lib/page.mjs';

const browser = sharedBrowser();
const TIMEOUT = { timeout: 20_000 };

/** A plug-in with a `notes` table and a command that adds a note and tells how many it has. */
function notesPlugin(id, name) {
	const manifest = {
		id,
		name,
		version: '1.0.0',
		minAppVersion: '0.0.1',
		pluginApiVersion: '1.0.0',
		author: 'Revw',
		description: 'Keeps notes.',
		permissions: ['filesystem.read']
	};
	const main = `export default {
	id: ${JSON.stringify(id)},
	name: ${JSON.stringify(name)},
	version: '1.0.0',
	database: { version: 1, tables: [{ name: 'notes', columns: [{ name: 'id', type: 'INTEGER', primaryKey: true, autoIncrement: true }, { name: 'title', type: 'TEXT' }] }] },
	providers: [
		{
			type: 'command',
			id: ${JSON.stringify(`${id}.commands`)},
			name: ${JSON.stringify(name)},
			commands: [
				{
					id: ${JSON.stringify(`${id}.add`)},
					label: ${JSON.stringify(`${name}: add a note`)},
					action: async (_ctx, api) => {
						await api.database.insert('notes', { title: ${JSON.stringify(name)} });
						const rows = await api.database.query('SELECT title FROM notes');
						await api.notify.success(${JSON.stringify(`${name}: `)} + rows.length + ' notes: ' + rows.map((r) => r.title).join(', '));
					}
				}
			]
		}
	]
};
`;
	return {
		id,
		name,
		author: 'Revw',
		description: 'Keeps notes.',
		repo: `revw/${id.split('.')[1]}`,
		files: [
			{ name: 'manifest.json', content: JSON.stringify(manifest) },
			{ name: 'main.js', content: main }
		]
	};
}

// Two ids that the plain naming rule brought to one table: each keeps its own, and uninstalling
// one with its data leaves the other's notes.
test('two plug-ins whose ids differ by a hyphen keep their notes apart', async (t) => {
	const base = await serveRegistry(t, [notesPlugin('revw.notes', 'Notes'), notesPlugin('revw.no-tes', 'Notetes')]);
	const { quorex, page, why } = await openMainPage(t, browser());
	await routeBases(page.context(), base);
	const { settings, errors } = await openSettings(page, quorex);
	const whyBoth = async () => `${why()}\nsettings errors:\n${errors.join('\n')}\nsettings page:\n${await settings.locator('main').innerText().catch(() => '')}`;

	await settings.getByRole('switch', { name: 'Community plugins safe mode', exact: true }).click();
	await settings.getByRole('button', { name: 'I understand, turn off safe mode' }).click();
	for (const name of ['Notes', 'Notetes']) {
		await settings.getByRole('tab', { name: 'Community' }).click();
		const card = settings.locator(`[data-plugin-card="${name}"]`);
		await card.getByRole('button', { name: 'Install' }).click();
		await card
			.getByText('Installed', { exact: true })
			.waitFor(TIMEOUT)
			.catch(async () => assert.fail(`${name} not installed; ${await whyBoth()}`));
		await settings.getByRole('tab', { name: /^Installed/ }).click();
		await card.getByRole('button', { name: 'Enable' }).click();
		await settings.getByRole('button', { name: 'Allow & Enable' }).click();
		await card
			.getByRole('button', { name: 'Disable' })
			.waitFor(TIMEOUT)
			.catch(async () => assert.fail(`${name} not enabled; ${await whyBoth()}`));
	}

	await page.bringToFront();
	const toast = (text) =>
		page
			.getByText(text, { exact: true })
			.first()
			.waitFor(TIMEOUT)
			.catch(() => assert.fail(`no toast "${text}"; ${why()}`));
	await runCommand(page, 'Notes: add a note');
	await toast('Notes: 1 notes: Notes');
	await runCommand(page, 'Notetes: add a note');
	await toast('Notetes: 1 notes: Notetes');
	await runCommand(page, 'Notes: add a note');
	await toast('Notes: 2 notes: Notes, Notes');

	const hostToken = await callCore(page, 'plugin_database_host_token_cmd', {});
	const select = (sql) => callCore(page, 'plugin_database_select_cmd', { sql, params: [], hostToken });
	const tables = "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'p_revw_%' ORDER BY name";
	assert.deepEqual(await select(tables), [{ name: 'p_revw_no__tes_notes' }, { name: 'p_revw_notes_notes' }]);

	// Uninstall one with its data, as a person does in Settings.
	await settings.bringToFront();
	const gone = settings.locator('[data-plugin-card="Notetes"]');
	await gone.getByRole('button', { name: 'Uninstall' }).click();
	await settings.getByRole('button', { name: 'Uninstall and delete data' }).click();
	await gone.waitFor({ state: 'detached', ...TIMEOUT });
	assert.deepEqual(await select(tables), [{ name: 'p_revw_notes_notes' }]);

	// The other's notes are all there, and it goes on adding to them.
	await page.bringToFront();
	await runCommand(page, 'Notes: add a note');
	await toast('Notes: 3 notes: Notes, Notes, Notes');
	assert.deepEqual(await select('SELECT count(*) AS n FROM p_revw_notes_notes'), [{ n: 3 }]);
	assert.deepEqual(await select("SELECT DISTINCT plugin_id FROM __quorex_plugin_objects WHERE physical_name LIKE 'p_revw_%'"), [{ plugin_id: 'revw.notes' }]);
});
