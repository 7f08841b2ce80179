// What looks up a preview before the built-in previews' code is in answers again once it is.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { getProviderRegistries, PreviewRegistry } from './registries';
import type { FileFacts, PreviewProvider } from './types';
import { metadataPanelSuppressed } from '$lib/metadata/metadata-loading';
import { prefetchTileThumbnails } from '$lib/explorer/views/cards/thumbnail-prefetch';
import { AUDIO_PREVIEW_PROVIDER_ID } from '$lib/plugins/builtin/preview/audio/audio-ids';
import type { FileEntry } from '$lib/explorer/file-entry';

const file = (name: string) => ({ name, path: `/d/${name}`, is_dir: false, is_file: true, size: 10 }) as FileFacts;
const late = (extra: Partial<PreviewProvider> = {}): PreviewProvider => ({
	type: 'preview',
	id: 'late',
	name: 'Late',
	extensions: ['md'],
	surface: (() => {}) as never,
	destinations: { pageTab: true },
	...extra
});

/** A registry whose provider comes with the deferred load, as the built-in previews do. */
function deferred(registry: PreviewRegistry, provider: PreviewProvider, api: unknown = null): void {
	registry.deferLoad(async () => registry.register(provider, api));
}

// Each read a reaction makes before the providers arrive, and what it reads once they are in.
const reads: [string, (r: PreviewRegistry) => unknown, unknown][] = [
	['by id', (r) => r.getProvider('late')?.id, 'late'],
	['by file', (r) => r.getProviderForFile(file('a.md'))?.id, 'late'],
	['for a Page tab by file', (r) => r.getPageTabProviderForFile(file('a.md'))?.id, 'late'],
	['by extension', (r) => r.getProvidersForExtension('md').map((p) => p.id), ['late']],
	['all of them', (r) => r.getAllProviders().map((p) => p.id), ['late']],
	["a provider's interface", (r) => r.getProviderAPI('late'), 'api'],
	['whether some are still to come', (r) => r.complete, true]
];

describe('a preview looked up before the previews arrive', () => {
	afterEach(() => vi.restoreAllMocks());

	it.each(reads)('a reaction reading %s runs again once they are in', async (_, read, after) => {
		const r = new PreviewRegistry();
		deferred(r, late(), 'api');
		const seen: unknown[] = [];
		const stop = $effect.root(() => {
			$effect(() => void seen.push(read(r)));
		});
		flushSync();
		await r.ready();
		flushSync();
		stop();
		expect(seen.at(-1)).toEqual(after);
		expect(seen.length).toBeGreaterThan(1);
	});

	it('a reaction runs once for the late providers, not once for each as it registers', async () => {
		const r = new PreviewRegistry();
		r.deferLoad(async () => {
			for (const id of ['a', 'b', 'c']) {
				r.register(late({ id }));
				await new Promise((resolve) => setTimeout(resolve, 0));
				flushSync();
			}
		});
		const seen: string[][] = [];
		const stop = $effect.root(() => {
			$effect(() => void seen.push(r.getAllProviders().map((p) => p.id)));
		});
		flushSync();
		await r.ready();
		flushSync();
		stop();
		expect(seen).toEqual([[], ['a', 'b', 'c']]);
	});

	it('the tile pictures asked ahead are asked once the provider is in, and the File panel metadata waits for it', async () => {
		const previews = getProviderRegistries().previews;
		const prefetchThumbnail = vi.fn();
		deferred(previews, late({ id: AUDIO_PREVIEW_PROVIDER_ID, extensions: ['mp3'], prefetchThumbnail }));
		const song = file('song.mp3');
		expect(metadataPanelSuppressed(file('a.txt'))).toBe(true);
		prefetchTileThumbnails([song as unknown as FileEntry], 128);
		await previews.ready();
		await Promise.resolve();
		expect(prefetchThumbnail).toHaveBeenCalledTimes(1);
		expect(prefetchThumbnail).toHaveBeenCalledWith(expect.objectContaining({ file: song, size: 128 }));
		expect([metadataPanelSuppressed(file('a.txt')), metadataPanelSuppressed(song)]).toEqual([false, true]);
	});
});
