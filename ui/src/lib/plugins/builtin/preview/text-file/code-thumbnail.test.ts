// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { codeThumbnailLayout, loadCodeThumbnail, tileIconSize } from './code-thumbnail';
import { ThumbnailCache } from './thumbnail-cache';

describe('code thumbnails', () => {
	it.each([
		[20, 64],
		[100, 100],
		[100.4, 100],
		[4000, 1024]
	])('a request of size %d draws %d px wide, 3:4', (size, width) => {
		const layout = codeThumbnailLayout(size);
		expect([layout.width, layout.height]).toEqual([width, (width * 4) / 3]);
		expect(layout.visibleLines).toBe(Math.ceil((layout.height - width * 0.035) / ((width / 22) * 1.28)));
	});

	it.each([
		[100, 78],
		[20, 12],
		[30, 22]
	])('a tile of %d px shows a %d px icon', (edge, icon) => expect(tileIconSize(edge)).toBe(icon));

	it.each([
		['disabled', { enabled: false, read: async () => 'x' }],
		['read_failed', { enabled: true, read: async () => Promise.reject(new Error('gone')) }],
		['empty', { enabled: true, read: async () => ' \n\t\n' }]
	])('gives "%s" and caches nothing', async (reason, request) => {
		const cache = new ThumbnailCache(128);
		const result = await loadCodeThumbnail({ version: 'portrait-3x4-v2', contentKey: 'k', size: 100, language: 'plaintext', ...request }, cache);
		expect(result).toEqual({ ok: false, reason });
		expect(cache.size).toBe(0);
	});

	it('keeps the 128 most recently used pictures and shares one render per key', async () => {
		const cache = new ThumbnailCache(128);
		for (let i = 0; i < 130; i++) cache.set(`k${i}`, `p${i}`);
		expect([cache.size, cache.get('k0'), cache.get('k1'), cache.get('k2')]).toEqual([128, undefined, undefined, 'p2']);
		cache.set('k130', 'p130');
		expect(cache.get('k2')).toBe('p2');
		expect(cache.get('k3')).toBeUndefined();
		const render = vi.fn(async () => 'drawn');
		await Promise.all([cache.share('x', render), cache.share('x', render)]);
		expect(render).toHaveBeenCalledTimes(1);
	});
});
