import assert from 'node:assert/strict';
import { readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';

const browser = sharedBrowser();

const manifest = (version) =>
	JSON.stringify({
		id: 'acme.tool',
		name: 'Tool',
		version,
		minAppVersion: '0.1.0',
		pluginApiVersion: '1.0.0',
		author: 'Ada',
		description: 'A tool'
	});

const release = (version, mainJs) => ({
	pluginId: 'acme.tool',
	files: [
		{ filename: 'manifest.json', content: manifest(version) },
		{ filename: 'main.js', content: mainJs },
		{ filename: 'themes/dark/theme.css', content: ':root{}' }
	]
});

async function snapshot(folder) {
	const out = {};
	for (const entry of await readdir(folder, { recursive: true, withFileTypes: true })) {
		const full = path.join(entry.parentPath ?? entry.path, entry.name);
		out[path.relative(folder, full)] = entry.isDirectory() ? 'dir' : await readFile(full, 'utf8');
	}
	return out;
}

test('a plug-in is installed, enabled, read, rolled back and uninstalled through the channel', async (t) => {
	const { page, why } = await openMainPage(t, browser());
	const plugins = await callCore(page, 'get_plugins_dir_cmd');
	await openInExplorerTab(page, plugins);
	await waitForNames(page, [], why);

	assert.equal(await callCore(page, 'install_plugin_files_cmd', release('1.0.0', 'export default "one";')), null);
	assert.equal(await callCore(page, 'finalize_plugin_install_cmd', { pluginId: 'acme.tool' }), null);
	await waitForNames(page, ['acme.tool'], why);
	assert.deepEqual(await callCore(page, 'list_installed_plugins_cmd'), ['acme.tool']);
	assert.equal(await callCore(page, 'set_plugin_enabled_cmd', { pluginId: 'acme.tool', enabled: true }), null);
	assert.deepEqual(await callCore(page, 'get_plugins_state_cmd'), { enabled: ['acme.tool'] });
	assert.equal(await callCore(page, 'read_plugin_file_cmd', { pluginId: 'acme.tool', filename: 'main.js' }), 'export default "one";');
	assert.equal(await callCore(page, 'read_plugin_manifest_cmd', { pluginId: 'acme.tool' }), manifest('1.0.0'));

	// A second release stays revertible: the rollback leaves the exact previous folder.
	const live = path.join(plugins, 'acme.tool');
	const before = await snapshot(live);
	assert.equal(await callCore(page, 'install_plugin_files_cmd', release('1.1.0', 'export default "two";')), null);
	await waitForNames(page, ['acme.tool', 'acme.tool.bak'], why);
	assert.equal(await callCore(page, 'read_plugin_file_cmd', { pluginId: 'acme.tool', filename: 'main.js' }), 'export default "two";');
	assert.equal(await callCore(page, 'rollback_plugin_install_cmd', { pluginId: 'acme.tool' }), null);
	await waitForNames(page, ['acme.tool'], why);
	assert.deepEqual(await snapshot(live), before);

	// A file linked out of the plug-in is not served; a refused install stages nothing.
	await writeFile(path.join(plugins, '..', 'secret.txt'), 'secret');
	await assert.rejects(
		callCore(page, 'install_plugin_files_cmd', { pluginId: 'acme.tool', files: [{ filename: '../secret.txt', content: 'x' }] }),
		/Invalid install filename: \.\.\/secret\.txt/
	);
	await assert.rejects(
		callCore(page, 'install_plugin_files_cmd', {
			pluginId: 'acme.tool',
			files: [{ filename: 'manifest.json', content: manifest('1.0.0').replace('acme.tool', 'quorex.tool') }]
		}),
		/Invalid plugin manifest: Invalid or reserved/
	);
	assert.deepEqual(await snapshot(live), before);

	assert.equal(await callCore(page, 'prepare_plugin_uninstall_cmd', { pluginId: 'acme.tool' }), null);
	await waitForNames(page, ['acme.tool.uninstall_staging'], why);
	assert.deepEqual(await callCore(page, 'list_installed_plugins_cmd'), []);
	assert.equal(await callCore(page, 'finalize_plugin_uninstall_cmd', { pluginId: 'acme.tool' }), null);
	await waitForNames(page, [], why);
	await assert.rejects(
		callCore(page, 'read_plugin_file_cmd', { pluginId: 'acme.tool', filename: 'main.js' }),
		/Plugin directory not found: acme\.tool/
	);
});
