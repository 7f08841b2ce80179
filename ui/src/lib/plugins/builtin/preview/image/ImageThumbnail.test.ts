import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, render, waitFor } from '@testing-library/svelte';
import type { Component } from 'svelte';

const answers = vi.hoisted(() => ({ calls: [] as Record<string, unknown>[], fail: new Set<string>(), together: false }));
vi.mock('$lib/core/bridge', async (original) => ({
	...(await original<typeof import('$lib/core/bridge')>()),
	invoke: vi.fn(async (name: string, args: Record<string, unknown>) => {
		answers.calls.push({ name, ...args });
		// With `together`, a call for several answers each request with its picture.
		if (name === 'get_image_thumbnails_cmd' && answers.together) {
			return (args.requests as { path: string }[]).map((r) => ({ path: `/cache/image-thumb/1/${r.path.split('/').pop()}`, picture: 'AAEC' }));
		}
		const path = String(args.path);
		if (answers.fail.has(path)) throw new Error('Failed to decode image: bad');
		return `/cache/image-thumb/1/${answers.calls.length}.jpg`;
	})
}));

import { getEventManager } from '$lib/app/events';
import { getProviderRegistries } from '$lib/plugins/registries';
import { localFileUrl } from '$lib/app/local-files';
import { clearThumbnailMemo } from '$lib/preview/services/thumbnail-service';
import type { ThumbnailProviderProps } from '$lib/plugins/types';
import { imagePlugin } from './image-plugin';
import { cameraRawPlugin } from '../camera-raw/camera-raw-plugin';

import ImageThumbnail from './ImageThumbnail.svelte';
import { prefetchImageThumbnail } from './image-thumbnail-request';
import { prefetchTileThumbnails } from '$lib/explorer/views/cards/thumbnail-prefetch';

type Provider = { thumbnail?: Component<ThumbnailProviderProps> };
const entry = (name: string) => ({ name, path: `/photos/${name}`, is_dir: false, is_file: true });

beforeAll(() => getEventManager().init());

afterEach(() => {
	cleanup();
	clearThumbnailMemo();
	answers.calls.length = 0;
	answers.fail.clear();
	answers.together = false;
});

async function shownSrc(container: HTMLElement): Promise<string> {
	await waitFor(() => expect(container.querySelector('img')).not.toBeNull());
	return container.querySelector('img')!.getAttribute('src')!;
}

describe('the image and camera-RAW providers’ tile thumbnail', () => {
	it.each([
		['an image', imagePlugin(), 'photo.jpg'],
		['a camera-RAW file, with its own path', cameraRawPlugin(), 'DSC_0001.NEF']
	])('%s asks the thumbnail service at the generated size and shows the answer', async (_, plugin, name) => {
		// The tile host draws the provider's `thumbnail`, which loads this component when first drawn.
		expect(typeof (plugin.providers![0] as Provider).thumbnail).toBe('function');
		const { container } = render(ImageThumbnail, { file: entry(name), size: 92, generatedSize: 256, quality: 70 });
		expect(await shownSrc(container)).toBe(localFileUrl('/cache/image-thumb/1/1.jpg'));
		expect(answers.calls).toEqual([{ name: 'get_image_thumbnail_cmd', path: `/photos/${name}`, size: 256, format: 'jpg', quality: 70 }]);
	});

	it('a remembered answer shows in the first frame; a failed one shows the file itself', async () => {
		const Thumbnail = ImageThumbnail;
		const first = render(Thumbnail, { file: entry('a.jpg') });
		await shownSrc(first.container);
		first.unmount();
		const again = render(Thumbnail, { file: entry('a.jpg') });
		expect(again.container.querySelector('img')?.getAttribute('src')).toBe(localFileUrl('/cache/image-thumb/1/1.jpg'));
		answers.fail.add('/photos/broken.jpg');
		const broken = render(Thumbnail, { file: entry('broken.jpg') });
		await waitFor(() => expect(broken.container.querySelectorAll('img')[0]?.getAttribute('src')).toBe(localFileUrl('/photos/broken.jpg')));
		// A thumbnail loads at once; the file itself only as it nears the window.
		expect(again.container.querySelector('img')?.getAttribute('loading')).toBe('eager');
		expect(broken.container.querySelector('img')?.getAttribute('loading')).toBe('lazy');
	});

	it('a tile asked for ahead of its drawing joins that request: one command, the same picture', async () => {
		prefetchImageThumbnail({ file: entry('ahead.jpg'), size: 92, generatedSize: 256, quality: 70 });
		const { container } = render(ImageThumbnail, { file: entry('ahead.jpg'), size: 92, generatedSize: 256, quality: 70 });
		expect(await shownSrc(container)).toBe(localFileUrl('/cache/image-thumb/1/1.jpg'));
		expect(answers.calls).toEqual([{ name: 'get_image_thumbnail_cmd', path: '/photos/ahead.jpg', size: 256, format: 'jpg', quality: 70 }]);
	});

	it('a tile drawn after the screen asked ahead was answered shows the picture that came with the answer', async () => {
		answers.together = true;
		const names = ['a', 'b', 'c', 'd', 'late'].map((n) => `${n}.jpg`);
		for (const name of names) prefetchImageThumbnail({ file: entry(name), size: 92, generatedSize: 256, quality: 70 });
		await waitFor(() => expect(answers.calls.some((c) => c.name === 'get_image_thumbnails_cmd')).toBe(true));
		await new Promise((resolve) => setTimeout(resolve, 20));
		const { container } = render(ImageThumbnail, { file: entry('late.jpg'), size: 92, generatedSize: 256, quality: 70 });
		expect(await shownSrc(container)).toBe('data:image/jpeg;base64,AAEC');
	});

	it('tiles ask ahead through their providers: pictures and camera-RAW files, not folders or plain files', async () => {
		const { previews } = getProviderRegistries();
		const providers = [imagePlugin(), cameraRawPlugin()].flatMap((plugin) => plugin.providers!);
		for (const provider of providers) previews.register(provider as never);
		try {
			prefetchTileThumbnails(
				[entry('a.jpg'), entry('DSC_1.NEF'), entry('notes.txt'), { name: 'sub', path: '/photos/sub', is_dir: true, is_file: false }] as never,
				92
			);
			await vi.waitFor(() => expect(answers.calls.map((c) => c.path)).toEqual(['/photos/a.jpg', '/photos/DSC_1.NEF']));
			expect(answers.calls.every((c) => c.size === 256 && c.quality === 80)).toBe(true);
		} finally {
			for (const provider of providers) previews.unregister(provider.id);
		}
	});

	it('a write to the file asks for its thumbnail again; another file’s write does not', async () => {
		const { container } = render(ImageThumbnail, { file: entry('a.jpg') });
		await shownSrc(container);
		getEventManager().emit('core.file.saved', { path: '/photos/other.jpg' });
		getEventManager().emit('core.file.saved', { path: '/photos/a.jpg' });
		await waitFor(() => expect(container.querySelector('img')?.getAttribute('src')).toBe(localFileUrl('/cache/image-thumb/1/2.jpg')));
		expect(answers.calls.map((c) => c.path)).toEqual(['/photos/a.jpg', '/photos/a.jpg']);
	});
});

describe('tiles coming into sight', () => {
	afterEach(() => vi.restoreAllMocks());

	it('ask in the turn they are drawn, so those that wait are asked of the core in one call and those out of sight in another after them', async () => {
		// Tiles laid out in a column of 100 px rows in a window of 768 px: the last one lies below it.
		vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
			const row = Number(this.closest<HTMLElement>('[data-row]')?.dataset.row ?? -1);
			return row < 0 ? new DOMRect(0, 0, 0, 0) : new DOMRect(0, row * 100, 100, 100);
		});
		const names = ['a', 'b', 'c', 'd', 'e', 'f', 'below'].map((n) => `${n}.jpg`);
		const tiles = names.map((name, i) => {
			const target = document.body.appendChild(document.createElement('div'));
			target.dataset.row = String(name === 'below.jpg' ? 9 : i);
			return render(ImageThumbnail, { target, props: { file: entry(name) } });
		});
		await waitFor(() => expect(tiles.every((t) => t.container.querySelector('img'))).toBe(true));
		const request = (n: string) => ({ path: `/photos/${n}`, size: 256, format: 'jpg', quality: 80 });
		expect(answers.calls.filter((c) => c.name === 'get_image_thumbnails_cmd')).toEqual([
			{ name: 'get_image_thumbnails_cmd', requests: ['e.jpg', 'f.jpg'].map(request) },
			{ name: 'get_image_thumbnails_cmd', requests: ['below.jpg'].map(request) }
		]);
		expect(answers.calls.filter((c) => c.name === 'get_image_thumbnail_cmd').map((c) => c.path)).toEqual(names.map((n) => `/photos/${n}`));
	});

	it('a tile not laid out counts as out of sight', async () => {
		vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
			return this.closest('[data-hidden]') ? new DOMRect(0, 0, 0, 0) : new DOMRect(0, 0, 100, 100);
		});
		const names = ['a', 'b', 'c', 'd', 'hidden', 'seen'].map((n) => `${n}.jpg`);
		const tiles = names.map((name) => {
			const target = document.body.appendChild(document.createElement('div'));
			if (name === 'hidden.jpg') target.dataset.hidden = '';
			return render(ImageThumbnail, { target, props: { file: entry(name) } });
		});
		await waitFor(() => expect(tiles.every((t) => t.container.querySelector('img'))).toBe(true));
		expect(answers.calls.filter((c) => c.name === 'get_image_thumbnails_cmd').map((c) => c.requests)).toEqual([
			[{ path: '/photos/seen.jpg', size: 256, format: 'jpg', quality: 80 }],
			[{ path: '/photos/hidden.jpg', size: 256, format: 'jpg', quality: 80 }]
		]);
	});
});
