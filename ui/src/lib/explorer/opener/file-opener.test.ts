// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PreviewProvider } from '$lib/plugins/types';
import { makeFileEntry } from '../file-entry';
import { FileOpener, provideAudioPlayer, type FileOpenerHost } from './file-opener';

const markdown: PreviewProvider = {
	type: 'preview',
	id: 'quorex.markdown',
	name: 'Markdown',
	extensions: ['md'],
	surface: {} as PreviewProvider['surface'],
	destinations: { pageTab: true },
	overridesDoubleClick: true
};

function opener(overrides: Record<string, string> = {}, fails: { open?: unknown; app?: unknown } = {}) {
	const host = {
		invoke: vi.fn(async (name: string, _args?: Record<string, unknown>) => {
			if (name === 'open_path_with_handler_cmd' && fails.app) throw fails.app;
			return null as never;
		}),
		openPath: vi.fn(async () => {
			if (fails.open) throw fails.open;
		}),
		emit: vi.fn(),
		toastError: vi.fn(),
		overrides: () => overrides,
		previews: {
			getProvider: (id: string) => (id === markdown.id ? markdown : undefined),
			getProviderForFile: (f: { name: string }) => (f.name.endsWith('.md') ? markdown : undefined),
			getPageTabProviderForFile: (f: { name: string }) => (f.name.endsWith('.md') ? markdown : undefined)
		},
		openExternalLocation: vi.fn(async () => {}),
		openFileTab: vi.fn(async () => {})
	} satisfies FileOpenerHost;
	return { host, opener: new FileOpener(host) };
}

const file = (name: string) => makeFileEntry(name, '/d/' + name);
const gestures = () => ({ fullscreen: vi.fn(), navigate: vi.fn(), select: vi.fn() });
const doubleClick = (o: FileOpener, entry: ReturnType<typeof file>, g = gestures()) =>
	o.handleFileDoubleClick(entry, g.fullscreen, g.navigate, g.select).then(() => g);

afterEach(() => provideAudioPlayer(null));

describe('the file opener', () => {
	it('waits for previews still loading before it chooses, for a double-click and a favourite', async () => {
		for (const open of ['double-click', 'favourite'] as const) {
			const { host } = opener();
			let loaded = false;
			let finish!: () => void;
			const lookup = host.previews;
			const previews = {
				getProvider: (id: string) => (loaded ? lookup.getProvider(id) : undefined),
				getProviderForFile: (f: { name: string }) => (loaded ? lookup.getProviderForFile(f) : undefined),
				getPageTabProviderForFile: (f: { name: string }) => (loaded ? lookup.getPageTabProviderForFile(f) : undefined),
				ready: () => new Promise<void>((resolve) => (finish = () => ((loaded = true), resolve())))
			};
			const waiting = new FileOpener({ ...host, previews });
			const g = gestures();
			const done = open === 'double-click' ? waiting.handleFileDoubleClick(file('a.md'), g.fullscreen, g.navigate, g.select) : waiting.handleFavoriteFileOpen(file('a.md'));
			await new Promise((r) => setTimeout(r, 0));
			expect(host.openPath).not.toHaveBeenCalled();
			finish();
			await done;
			if (open === 'double-click') expect(g.fullscreen).toHaveBeenCalledWith(expect.objectContaining({ name: 'a.md' }), 'quorex.markdown');
			else expect(host.openFileTab).toHaveBeenCalledWith('/d/a.md', { previewProviderId: 'quorex.markdown' });
			expect(host.openPath).not.toHaveBeenCalled();
		}
	});

	it.each([
		['the system default', {}, 'notes.txt'],
		['an application preference', { txt: 'app:/usr/share/applications/gedit.desktop' }, 'notes.txt']
	])('never starts %s for a plug-in call, and still opens what Quorex shows', async (_, overrides, name) => {
		const { host, opener: o } = opener(overrides);
		const g = gestures();
		await expect(o.handleFileDoubleClick(file(name), g.fullscreen, g.navigate, g.select, { byPlugin: true })).rejects.toThrow(
			`Permission denied: plugins cannot open files in other programs, and "${name}" opens outside Quorex`
		);
		expect(host.openPath).not.toHaveBeenCalled();
		expect(host.invoke).not.toHaveBeenCalled();
		await o.handleFileDoubleClick(file('a.md'), g.fullscreen, g.navigate, g.select, { byPlugin: true });
		expect(g.fullscreen).toHaveBeenCalledTimes(1);
	});

	it('opens a file with the system default and announces it', async () => {
		const { host, opener: o } = opener();
		await doubleClick(o, file('notes.txt'));
		expect(host.openPath).toHaveBeenCalledWith('/d/notes.txt');
		expect(host.emit).toHaveBeenCalledWith('core.file.opened', { path: '/d/notes.txt' });
		expect(host.toastError).not.toHaveBeenCalled();
	});

	it('shows the shell message of a failed double-click open', async () => {
		const message = 'Failed to open /d/blob.bin: No application is registered as handling this file';
		const { host, opener: o } = opener({}, { open: message });
		await doubleClick(o, file('blob.bin'));
		expect(host.toastError).toHaveBeenCalledWith(message);
		expect(host.emit).not.toHaveBeenCalled();
	});

	it('opens an application preference only through the listed-handler command', async () => {
		const { host, opener: o } = opener({ txt: 'app:/apps/ed.desktop' });
		await doubleClick(o, file('a.txt'));
		expect(host.invoke).toHaveBeenCalledWith('open_path_with_handler_cmd', { filePath: '/d/a.txt', appBundlePath: '/apps/ed.desktop' });
		expect(host.openPath).not.toHaveBeenCalled();
		expect(host.emit).toHaveBeenCalledWith('core.file.opened', { path: '/d/a.txt' });

		const failing = opener({ txt: 'app:/apps/gone.desktop' }, { app: 'Application not found' });
		await doubleClick(failing.opener, file('a.txt'));
		expect(failing.host.toastError).toHaveBeenCalledWith('Application not found');
	});

	it('selects a previewed file, then opens it full screen with its provider', async () => {
		const { host, opener: o } = opener();
		const entry = file('Notes.md');
		const g = await doubleClick(o, entry);
		expect(g.select).toHaveBeenCalledWith(entry);
		expect(g.fullscreen).toHaveBeenCalledWith(entry, 'quorex.markdown');
		expect(host.openPath).not.toHaveBeenCalled();
	});

	it('plays audio in the provided player, and without one opens nothing else', async () => {
		const { host, opener: o } = opener();
		const song = file('song.mp3');
		const g = await doubleClick(o, song);
		expect(g.select).toHaveBeenCalledWith(song);
		expect(host.openPath).not.toHaveBeenCalled();
		const player = vi.fn();
		provideAudioPlayer(player);
		await doubleClick(o, song);
		expect(player).toHaveBeenCalledWith(song, 'quorex.audio.preview');
	});

	it('navigates into a folder', async () => {
		const { opener: o } = opener({ photos: 'system' });
		const g = await doubleClick(o, makeFileEntry('x.photos', '/d/x.photos', { is_dir: true }));
		expect(g.navigate).toHaveBeenCalledWith('/d/x.photos');
	});

	it('opens favourites: folders as locations, previews as page tabs, the rest outside', async () => {
		const { host, opener: o } = opener({}, { open: 'Failed to open /f/a.bin: no handler' });
		await o.handleFavoriteFileOpen(makeFileEntry('f', '/f', { is_dir: true }));
		expect(host.openExternalLocation).toHaveBeenCalledWith('/f');
		await o.handleFavoriteFileOpen(file('Notes.md'));
		expect(host.openFileTab).toHaveBeenCalledWith('/d/Notes.md', { previewProviderId: 'quorex.markdown' });
		await o.handleFavoriteFileOpen(makeFileEntry('a.bin', '/f/a.bin'));
		expect(host.toastError).toHaveBeenCalledWith('Failed to open /f/a.bin: no handler');
	});
});
