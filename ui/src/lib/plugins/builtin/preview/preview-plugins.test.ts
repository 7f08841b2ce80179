// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MetadataRegistry, ModuleRegistry, PreviewRegistry, ViewRegistry } from '../../registries';
import { PluginManager } from '../../plugin-manager';
import { registerBuiltinPlugins } from '..';
import type { PreviewProvider, QuorexPlugin } from '../../types';
import { BUILTIN_PREVIEW_ORDER, builtinPreviewPlugins } from '.';
import { PREVIEW_PLUGINS_WITH_SETTINGS } from './settings-ids';

const plugin = (id: string, provider: Partial<PreviewProvider> = {}): QuorexPlugin => ({
	id,
	name: id,
	version: '1.0.0',
	providers: [{ type: 'preview', id: `${id}.preview`, name: id, ...provider }]
});

describe('built-in preview plug-ins', () => {
	it('lists the 25 rows in their fixed order and leaves out rows not built yet', () => {
		expect(BUILTIN_PREVIEW_ORDER).toHaveLength(25);
		const built = { 'quorex.text': () => plugin('quorex.text'), 'quorex.audio': () => plugin('quorex.audio'), 'quorex.video': () => plugin('quorex.video') };
		expect(builtinPreviewPlugins(built).map((p) => p.id)).toEqual(['quorex.video', 'quorex.audio', 'quorex.text']);
	});

	it('registers preview providers in list order even when an earlier plug-in activates slower', async () => {
		const registries = { previews: new PreviewRegistry(), metadata: new MetadataRegistry(), views: new ViewRegistry(), modules: new ModuleRegistry() };
		const manager = new PluginManager({
			registries,
			settings: {
				loadSettings: (id) => new Promise((r) => setTimeout(r, id === 'quorex.video' ? 20 : 0)),
				clearCache: () => {},
				getAll: () => ({})
			}
		});
		const shared = { priority: 100, extensions: ['webm'] };
		await registerBuiltinPlugins(manager, {}, [plugin('quorex.video', shared), plugin('quorex.audio', shared)]);
		expect(registries.previews.getProviderForFile({ name: 'clip.webm', path: '/clip.webm', is_dir: false, is_file: true })?.id).toBe(
			'quorex.video.preview'
		);
	});

	it.each([
		['data.csv', 'quorex.spreadsheet.preview'],
		['data.TSV', 'quorex.spreadsheet.preview'],
		['book.ods', 'quorex.spreadsheet.preview'],
		['server.log', 'quorex.text.preview'],
		['main.rs', 'quorex.text.preview'],
		['.gitignore', 'quorex.text.preview'],
		['page.htm', 'quorex.html.preview'],
		['release.nfo', 'quorex.nfo.preview'],
		['logo.svg', 'quorex.svg.preview'],
		['Inter.var.woff2', 'quorex.font.preview'],
		['report.PDF', 'quorex.pdf.preview'],
		['data.SQLITE3', 'quorex.database.preview'],
		['data.sqlite-journal', 'quorex.default.preview'],
		['photos.tar.gz', 'quorex.archive.preview'],
		['bundle.zip', 'quorex.archive.preview'],
		['notes.gz', 'quorex.default.preview'],
		['Installer.dmg', 'quorex.dmg-handler.preview'],
		// Off Windows the executable provider claims nothing.
		['setup.exe', undefined],
		['minutes.docx', 'quorex.docx.preview'],
		['deck.pptx', 'quorex.pptx.preview'],
		['cube.stl', 'quorex.model3d.preview'],
		['scene.glb', 'quorex.model3d.preview'],
		['mystery.xyz', 'quorex.default.preview']
	])('%s opens in %s', async (name, provider) => {
		const registries = { previews: new PreviewRegistry(), metadata: new MetadataRegistry(), views: new ViewRegistry(), modules: new ModuleRegistry() };
		const manager = new PluginManager({ registries, settings: { loadSettings: async () => {}, clearCache: () => {}, getAll: () => ({}) } });
		await registerBuiltinPlugins(manager, {}, builtinPreviewPlugins());
		expect(registries.previews.getProviderForFile({ name, path: `/${name}`, is_dir: false, is_file: true })?.id).toBe(provider);
	});

	it.each([
		['a Workspace Folder that is also a git working copy', { name: 'notes', path: '/w/notes', is_workspace: true }, 'quorex.workspace-folder.preview'],
		['a Steam game folder', { name: 'Portal', path: 'D:\\Games\\SteamLibrary\\steamapps\\common\\Portal\\' }, 'quorex.steam-game.preview'],
		['its bin subfolder', { name: 'bin', path: 'D:\\Games\\SteamLibrary\\steamapps\\common\\Portal\\bin' }, 'quorex.git-folder.preview'],
		['a plain folder', { name: 'docs', path: '/home/me/docs' }, 'quorex.git-folder.preview']
	])('%s opens in %s', async (_what, folder, provider) => {
		const registries = { previews: new PreviewRegistry(), metadata: new MetadataRegistry(), views: new ViewRegistry(), modules: new ModuleRegistry() };
		const manager = new PluginManager({ registries, settings: { loadSettings: async () => {}, clearCache: () => {}, getAll: () => ({}) } });
		await registerBuiltinPlugins(manager, {}, builtinPreviewPlugins());
		expect(registries.previews.getProviderForFile({ ...folder, is_dir: true, is_file: false })?.id).toBe(provider);
	});

	it('names apart every built-in preview plug-in that keeps settings, so they are read while the code loads', () => {
		const withSettings = builtinPreviewPlugins().filter((p) => (p.settings?.fields.length ?? 0) > 0).map((p) => p.id);
		expect([...withSettings].sort()).toEqual([...PREVIEW_PLUGINS_WITH_SETTINGS].sort());
	});

	it('falls back to the default preview for the Page tab', async () => {
		const registries = { previews: new PreviewRegistry(), metadata: new MetadataRegistry(), views: new ViewRegistry(), modules: new ModuleRegistry() };
		const manager = new PluginManager({ registries, settings: { loadSettings: async () => {}, clearCache: () => {}, getAll: () => ({}) } });
		await registerBuiltinPlugins(manager, {}, builtinPreviewPlugins());
		expect(registries.previews.getPageTabProviderForFile({ name: 'bundle.zip', path: '/bundle.zip', is_dir: false, is_file: true })?.id).toBe('quorex.default.preview');
	});
});
