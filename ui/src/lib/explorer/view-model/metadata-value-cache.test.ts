// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MetadataValueCache, thumbnailCaptionColumns, thumbnailCaptionSlotCount, type MetadataExtractor } from './metadata-value-cache.svelte';
import { entry } from './test-entries';
import type { FileEntry } from '../file-entry';
import { ListingChanges } from '../directory-runtime/listing-changes';

/** An extractor whose calls finish only when the test says so. */
function manualExtractor() {
	const calls: { file: FileEntry; resolve: (d: Record<string, unknown>) => void }[] = [];
	const extractor: MetadataExtractor = {
		extract: (file) => new Promise((resolve) => calls.push({ file, resolve }))
	};
	return { extractor, calls };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('MetadataValueCache', () => {
	it('extracts once for two owners and keeps running work when an owner leaves', async () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor);
		const f = entry('a.jpg', { size: 1, modified: 5 });
		const first = cache.request('cell', f, 'visible');
		cache.request('sort', f, 'semantic');
		expect(calls).toHaveLength(1);
		cache.release('cell', f);
		cache.release('sort', f);
		calls[0].resolve({ width: 10 });
		await first;
		expect(cache.peek(f)).toEqual({ width: 10 });
		expect(cache.peek({ ...f, size: 2 })).toBeUndefined();
		expect(cache.getStatus({ ...f, modified: 6 })).toBe('idle');
	});

	it('cancels a queued job when its only owner leaves, and a new listing evicts the old folder', async () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor, { native: 1 });
		const [a, b] = [entry('a.jpg'), entry('b.jpg')];
		cache.request('x', a, 'visible');
		const bDone = cache.request('x', b, 'visible');
		expect(cache.queueDepth).toBe(1);
		cache.release('x', b);
		await bDone;
		expect(cache.queueDepth).toBe(0);
		calls[0].resolve({});
		await settle();
		expect(cache.getStatus(a)).toBe('ready');
		cache.pruneToListing([b]);
		expect(cache.getStatus(a)).toBe('idle');
		expect(calls).toHaveLength(1);
	});

	it('extracts only files of the listing it was last pruned to, also when it held nothing before', () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor);
		const [a, b] = [entry('a.jpg'), entry('b.jpg')];
		cache.pruneToListing([b]);
		cache.request('x', a, 'visible');
		cache.request('x', b, 'visible');
		cache.pruneToListing([a, b]);
		cache.request('y', a, 'visible');
		expect(calls.map((c) => c.file.name)).toEqual(['b.jpg', 'a.jpg']);
	});

	it('a listing brought up to date by changes evicts the paths gone and admits the new ones', async () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor);
		const [a, b, c] = [entry('a.jpg'), entry('b.jpg'), entry('c.jpg')];
		const listing = [a, b];
		cache.pruneToListing(listing);
		cache.request('x', a, 'visible');
		cache.request('x', b, 'visible');
		calls.forEach((call) => call.resolve({}));
		await settle();
		const changes = new ListingChanges();
		changes.add(['/t/b.jpg'], [c]);
		cache.pruneToListing(changes.applyTo(listing));
		expect([a, b].map((f) => cache.getStatus(f))).toEqual(['ready', 'idle']);
		cache.request('x', c, 'visible');
		cache.request('x', b, 'visible');
		expect(calls.map((call) => call.file.name)).toEqual(['a.jpg', 'b.jpg', 'c.jpg']);
	});

	it('runs one external and up to four native extractions at a time', () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor);
		for (let i = 0; i < 20; i++) cache.request('v', entry(`clip${i}.mp4`), 'visible');
		for (let i = 0; i < 6; i++) cache.request('v', entry(`pic${i}.jpg`), 'visible');
		const running = calls.map((c) => c.file.name);
		expect(running.filter((n) => n.endsWith('.mp4'))).toHaveLength(1);
		expect(running.filter((n) => n.endsWith('.jpg'))).toHaveLength(4);
		expect(cache.runningCount).toBe(5);
	});

	it('starts a background job after eight visible ones in a row on a lane', async () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor, { native: 1 });
		cache.request('bg', entry('background.jpg'), 'semantic');
		for (let i = 0; i < 12; i++) cache.request('v', entry(`v${i}.jpg`), 'visible');
		for (let i = 0; i < 9; i++) {
			calls[i].resolve({});
			await settle();
		}
		const order = calls.map((c) => c.file.name);
		expect(order.slice(0, 9)).toEqual(['background.jpg', ...Array.from({ length: 8 }, (_, i) => `v${i}.jpg`)]);
		expect(order[9]).toBe('v8.jpg');
	});

	it('drops a result that arrives after the path was invalidated', async () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor);
		const f = entry('a.jpg');
		cache.request('x', f, 'visible');
		cache.invalidatePath(f.path, 'exif');
		calls[0].resolve({ stale: true });
		await settle();
		expect(cache.peek(f)).toBeUndefined();
	});
});

describe('MetadataValueCache queues', () => {
	it.each([
		{ change: 'a semantic job that becomes visible keeps its age among visible ones', promote: true, demote: false, next: ['s1.jpg', 'v1.jpg'] },
		{ change: 'one that loses its visible owner again waits behind them', promote: true, demote: true, next: ['v1.jpg', 's1.jpg'] }
	])('$change', async ({ promote, demote, next }) => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor, { native: 1 });
		const [x, s1, v1] = [entry('x.jpg'), entry('s1.jpg'), entry('v1.jpg')];
		cache.request('cell', x, 'visible');
		cache.request('sort', s1, 'semantic');
		cache.request('cell', v1, 'visible');
		if (promote) cache.request('cell', s1, 'visible');
		if (demote) cache.release('cell', s1);
		for (const i of [0, 1]) {
			calls[i].resolve({});
			await settle();
		}
		expect(calls.slice(1).map((c) => c.file.name)).toEqual(next);
	});

	it('queues 100,000 requests in one go and publishes the counts once for the batch', async () => {
		const { extractor } = manualExtractor();
		const cache = new MetadataValueCache(extractor);
		const files = Array.from({ length: 100_000 }, (_, i) => entry(`f${i}.jpg`));
		cache.pruneToListing(files);
		const published: number[] = [];
		cache.onMetric((m) => m.type === 'queue-depth' && published.push(m.queued));
		const started = performance.now();
		for (const f of files) cache.request('sort', f, 'semantic');
		for (const f of files.slice(-100)) cache.request('cell', f, 'visible');
		for (const f of files.slice(-50)) cache.release('cell', f);
		const ms = performance.now() - started;
		await settle();
		expect(cache.queueDepth).toBe(100_000 - 4);
		expect(published).toEqual([100_000 - 4]);
		// Linear work takes a second or two on a busy machine; a pass over the jobs per request takes many minutes.
		expect(ms).toBeLessThan(20_000);
	}, 60_000);

	it('after destroy cancels what is queued and starts nothing more', async () => {
		const { extractor, calls } = manualExtractor();
		const cache = new MetadataValueCache(extractor, { native: 1 });
		const [a, b] = [entry('a.jpg'), entry('b.jpg')];
		cache.request('x', a, 'visible');
		const queued = cache.request('x', b, 'visible');
		cache.destroy();
		await queued;
		calls[0].resolve({});
		await settle();
		expect([calls.length, cache.queueDepth, cache.runningCount]).toEqual([1, 0, 0]);
	});
});

describe('captions', () => {
	const cols = [{ id: 'name' }, { id: 'size' }, { id: 'modified' }, { id: 'type' }, { id: 'created' }, { id: 'meta:a:bpm', visibilitySource: 'auto' }];
	it('fixed tiles show three lines, natural-height tiles every eligible column', () => {
		expect(thumbnailCaptionSlotCount(cols, false)).toBe(3);
		expect(thumbnailCaptionColumns(cols, true).map((c) => c.id)).toEqual(['size', 'modified', 'type', 'created']);
	});
});
