import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, render, waitFor } from '@testing-library/svelte';

const calls = vi.hoisted(() => [] as { name: string; paths: string[] }[]);
vi.mock('$lib/core/bridge', async (original) => ({
	...(await original<typeof import('$lib/core/bridge')>()),
	invoke: vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
		const cached = (path: string) => `/cache/${path.split('/').pop()}`;
		if (name === 'get_image_thumbnails_cmd') {
			const requests = args.requests as { path: string }[];
			calls.push({ name, paths: requests.map((r) => r.path) });
			return requests.map((r) => ({ path: cached(r.path) }));
		}
		calls.push({ name, paths: [String(args.path)] });
		return cached(String(args.path));
	})
}));

import { getEventManager } from '$lib/app/events';
import { localFileUrl } from '$lib/app/local-files';
import { getProviderRegistries } from '$lib/plugins/registries';
import { imagePlugin } from '$lib/plugins/builtin/preview/image/image-plugin';
import ImageThumbnail from '$lib/plugins/builtin/preview/image/ImageThumbnail.svelte';
import { clearThumbnailMemo } from '$lib/preview/services/thumbnail-service';
import type { FileEntry } from '../../file-entry';
import { rowsInSight, rowWindow } from '../grid/grid-rows.svelte';
import { layoutMasonry, placementsInSight } from '../masonry/masonry-layout';
import { spanInSight } from './card-geometry';
import { SightPrefetch } from './thumbnail-prefetch';

const files = Array.from({ length: 40 }, (_, i) => ({ name: `p${i}.jpg`, path: `/photos/p${i}.jpg`, is_dir: false, is_file: true }) as unknown as FileEntry);
const VIEWPORT = 300;

// Each view's files in sight at a scroll offset, found the way the view finds them.
const views: [string, (scroll: number) => FileEntry[]][] = [
	[
		'Grid: rows of four, 100 px each, in the mounted window',
		(scroll) => {
			const rows = Array.from({ length: 10 }, (_, i) => ({ items: files.slice(i * 4, i * 4 + 4) }));
			const offsets = Float64Array.from({ length: 11 }, (_, i) => i * 100);
			const range = rowWindow(offsets, scroll, VIEWPORT)!;
			const mounted = rows.slice(range.first, range.last + 1).map((row, i) => ({ row, index: range.first + i }));
			return rowsInSight(mounted, offsets, scroll, VIEWPORT);
		}
	],
	[
		'Masonry: three columns of cards of mixed ratios',
		(scroll) => placementsInSight(layoutMasonry(files, 600, 3, (f) => (Number(f.name.slice(1, -4)) % 3) + 0.5).placements, scroll, 0, VIEWPORT)
	],
	[
		'Gallery: a filmstrip of 120 px tiles, those near the strip',
		(scroll) => files.filter((_, i) => spanInSight(i * 120, i * 120 + 120, scroll - VIEWPORT, scroll + 2 * VIEWPORT))
	]
];

beforeAll(() => {
	getEventManager().init();
	for (const provider of imagePlugin().providers!) getProviderRegistries().previews.register(provider as never);
});
afterAll(() => {
	for (const provider of imagePlugin().providers!) getProviderRegistries().previews.unregister(provider.id);
});
afterEach(() => {
	cleanup();
	clearThumbnailMemo();
	calls.length = 0;
});

describe('tiles coming into sight ask ahead, through one step for every tile view', () => {
	it.each(views)('%s: each file in sight asks once as the view scrolls down and back; a drawn tile joins its request', async (_, inSight) => {
		const sight = new SightPrefetch();
		const seen = new Set<string>();
		for (const scroll of [0, 150, 450, 0, 900, 450]) {
			const now = inSight(scroll);
			for (const f of now) seen.add(f.path);
			sight.see(now, 92);
			await vi.waitFor(() => expect(new Set(calls.flatMap((c) => c.paths))).toEqual(seen));
		}
		const asked = calls.flatMap((c) => c.paths);
		expect(asked.length).toBe(seen.size);
		expect(seen.size).toBeLessThan(files.length);

		const drawn = [...seen][0];
		const { container } = render(ImageThumbnail, { file: files.find((f) => f.path === drawn) as never, size: 92, generatedSize: 256, quality: 80 });
		await waitFor(() => expect(container.querySelector('img')?.getAttribute('src')).toBe(localFileUrl(`/cache/${drawn.split('/').pop()}`)));
		expect(calls.flatMap((c) => c.paths)).toEqual(asked);
	});

	it.each(['none', 'note'] as const)('a view showing %s in place of pictures asks nothing', async (preview) => {
		new SightPrefetch().see(files.slice(0, 4), 92, preview);
		new SightPrefetch().prepare(preview);
		await new Promise((resolve) => setTimeout(resolve, 10));
		expect(calls).toEqual([]);
	});

	it('a view showing pictures has the core start what makes them, and its tile pictures\' code loads, as it mounts', async () => {
		const picture = imagePlugin().providers![0].thumbnail as unknown as { loaded(): unknown };
		expect(picture.loaded()).toBeNull();
		new SightPrefetch().prepare('thumbnail');
		await vi.waitFor(() => expect(calls.map((c) => c.name)).toEqual(['prepare_image_thumbnails_cmd']));
		// A tile drawn now shows its picture in the same turn, not after the code's import.
		await vi.waitFor(() => expect(picture.loaded()).not.toBeNull());
	});
});
