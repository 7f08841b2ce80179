// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { PreviewRegistry } from '$lib/plugins/registries';
import { factsOf } from '$lib/plugins/file-facts';
import type { FileFacts, PreviewProvider } from '$lib/plugins/types';
import {
	componentMountKind,
	previewPresentation,
	previewSurfaceComponent,
	providerIsEditable,
	providerSupportsPageTab,
	providerSupportsPreviewEmbed
} from './preview-surface.logic';

const surface = (() => null) as unknown as PreviewProvider['surface'];
const p = (id: string, extra: Partial<PreviewProvider> = {}): PreviewProvider => ({ type: 'preview', id, name: id, surface, ...extra });
const dir = (path: string, extra: Partial<FileFacts> = {}): FileFacts => ({
	name: path.split(/[\\/]/).pop()!,
	path,
	is_dir: true,
	is_file: false,
	...extra
});
const file = (name: string, extra: Partial<FileFacts> = {}): FileFacts => ({ name, path: '/d/' + name, is_dir: false, is_file: true, ...extra });
const endsWith = (...ends: string[]) => (e: FileFacts) => ends.some((x) => e.name.toLowerCase().endsWith(x));

/** A registry holding the built-in rows that matter to the choice, in their registration order. */
function builtinLikeRegistry({ withDefault = true } = {}) {
	const r = new PreviewRegistry();
	const rows: PreviewProvider[] = [
		p('quorex.steam-game.preview', {
			priority: 125,
			categories: ['folder'],
			canHandle: (e) => e.is_dir && /[\\/]steamapps[\\/]common[\\/][^\\/]+$/i.test(e.path)
		}),
		p('quorex.workspace-folder.preview', { priority: 126, categories: ['folder'], canHandle: (e) => e.is_dir && e.is_workspace === true }),
		p('quorex.git-folder.preview', { priority: 120, categories: ['folder'], canHandle: (e) => e.is_dir }),
		p('quorex.archive.preview', {
			priority: 98,
			extensions: ['zip', '7z', 'tar', 'tgz'],
			mimeTypes: ['application/gzip'],
			categories: ['archive'],
			canHandle: (e) => !e.is_dir && endsWith('.tar.gz', '.tgz', '.zip', '.7z', '.tar')(e)
		}),
		p('quorex.camera-raw.preview', { priority: 101, extensions: ['cr2', 'nef'], canHandle: (e) => /\.(cr2|nef)$/i.test(e.name) }),
		p('quorex.image.preview', { priority: 100, extensions: ['png', 'jpg'], mimeTypes: ['image/png', 'image/jpeg'], categories: ['image'] }),
		p('quorex.svg.preview', { priority: 102, extensions: ['svg'], mimeTypes: ['image/svg+xml'] }),
		p('quorex.video.preview', { priority: 100, extensions: ['mp4', 'webm', 'ogg'], mimeTypes: ['video/webm'], categories: ['video'] }),
		p('quorex.audio.preview', { priority: 100, extensions: ['mp3', 'ogg', 'webm'], mimeTypes: ['audio/webm'], destinations: { pageTab: false } }),
		p('quorex.folder.preview', { priority: 95, categories: ['folder'], canHandle: (e) => e.is_dir }),
		p('quorex.text.preview', { priority: 50, extensions: ['txt', 'rs'], categories: ['plain text', 'code'] })
	];
	if (withDefault) rows.push(p('quorex.default.preview', { priority: -100, categories: ['unknown', 'archive', 'document'] }));
	for (const row of rows) r.register(row);
	return r;
}

describe('choosing the provider for an entry', () => {
	const registry = builtinLikeRegistry();
	it.each([
		['a Workspace Folder root', dir('/home/u/Projects', { is_workspace: true }), 'quorex.workspace-folder.preview'],
		['a plain folder', dir('/home/u/Photos'), 'quorex.git-folder.preview'],
		['a game folder of a Steam library', dir('D:\\Steam\\steamapps\\common\\Portal'), 'quorex.steam-game.preview'],
		['a ".webm" file', file('clip.webm'), 'quorex.video.preview'],
		['an ".ogg" file', file('song.OGG'), 'quorex.video.preview'],
		['an SVG file', file('logo.svg', { mimeType: 'image/svg+xml', category: 'image' }), 'quorex.svg.preview'],
		['a camera-RAW file', file('shot.CR2', { category: 'image' }), 'quorex.camera-raw.preview'],
		['a JPEG', file('photo.jpg'), 'quorex.image.preview'],
		['"a.tar.gz"', file('a.tar.gz'), 'quorex.archive.preview'],
		['a Rust source file', file('main.rs'), 'quorex.text.preview'],
		['a file of an unknown type', file('blob.qqq'), 'quorex.default.preview'],
		['a file without an extension', file('LICENSE'), 'quorex.default.preview']
	])('%s previews with its provider', (_what, entry, id) => {
		expect(registry.getProviderForFile(entry)?.id).toBe(id);
	});

	it('takes the extension after the last dot, so "a.tar.gz" is matched as "gz"', () => {
		expect(factsOf(file('a.tar.gz'))).toEqual({ extension: 'gz', mime: 'application/gzip', category: 'archive' });
		expect(factsOf(file('README'))).toEqual({ extension: '', mime: 'application/octet-stream', category: 'unknown' });
	});

	it('answers none when no provider handles the entry', () => {
		expect(builtinLikeRegistry({ withDefault: false }).getProviderForFile(file('blob.qqq'))).toBeUndefined();
	});

	it('never chooses the folder provider for a directory', () => {
		expect(registry.matchingProviders(dir('/x')).map((m) => m.id)).toEqual([
			'quorex.git-folder.preview',
			'quorex.folder.preview'
		]);
	});
});

describe('surfaces per destination', () => {
	const plain = p('plain', { destinations: { pageTab: true } });
	const embeddable = p('embeddable', { destinations: { embed: true } });
	const bare = p('no-surface', { surface: undefined, destinations: { embed: true } });
	const byId = { plain, embeddable, bare };
	it.each([
		['plain', 'module', true],
		['plain', 'page', true],
		['plain', 'embed', false],
		['embeddable', 'embed', true],
		['bare', 'embed', false]
	] as const)('%s in "%s" mounts a surface: %s', (id, destination, mounts) => {
		expect(previewSurfaceComponent(byId[id], destination) !== undefined).toBe(mounts);
	});

	it('needs a surface and the flag for the Page tab and for embeds', () => {
		expect([providerSupportsPageTab(plain), providerSupportsPreviewEmbed(plain)]).toEqual([true, false]);
		expect([providerSupportsPageTab(embeddable), providerSupportsPreviewEmbed(embeddable)]).toEqual([false, true]);
		expect(previewSurfaceComponent(undefined, 'module')).toBeUndefined();
	});

	it.each([
		['module', 'plain', 'inspection'],
		['embed', 'embeddable', 'inspection'],
		['page', 'embeddable', 'file'],
		['gallery', 'plain', 'file'],
		['gallery', 'embeddable', 'inspection']
	] as const)('"%s" presents %s as %s', (destination, id, presentation) => {
		expect(previewPresentation(destination, byId[id])).toBe(presentation);
	});
});

describe('component kinds and editability', () => {
	it.each([
		['a component', surface, 'native'],
		['an object with create', { create: () => ({}) }, 'adapted'],
		['an object without create', { render: () => {} }, null],
		['a string', 'Viewer', null],
		['nothing', undefined, null]
	])('%s mounts as %s', (_what, component, kind) => {
		expect(componentMountKind(component)).toBe(kind);
	});

	it('counts a throwing isEditable as not editable', () => {
		const f = file('a.txt');
		expect(providerIsEditable(p('yes', { isEditable: () => true }), f)).toBe(true);
		expect(providerIsEditable(p('absent'), f)).toBe(false);
		expect(
			providerIsEditable(
				p('throws', {
					isEditable: () => {
						throw new Error('broken plug-in');
					}
				}),
				f
			)
		).toBe(false);
	});
});
