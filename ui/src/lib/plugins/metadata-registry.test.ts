// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { MetadataRegistry } from './metadata-registry';
import type { FileFacts, MetadataAPI, MetadataProvider } from './types';
import { MetadataValueCache } from '$lib/explorer/view-model/metadata-value-cache.svelte';
import { entry } from '$lib/explorer/view-model/test-entries';
import { registryMetadataExtractor } from '$lib/explorer/pane/explorer-pane.svelte';

const provider = (id: string, extra: Partial<MetadataProvider> = {}): MetadataProvider => ({
	type: 'metadata',
	id,
	name: id,
	extract: () => ({}),
	schema: { fields: [{ key: `${id}.title`, type: 'string' }] },
	...extra
});
const file = (name: string, extra: Partial<FileFacts> = {}): FileFacts => ({
	name,
	path: '/d/' + name,
	is_dir: false,
	is_file: true,
	size: 10,
	modified: 1000,
	...extra
});
const files = (n: number, ext = 'jpg') => Array.from({ length: n }, (_, i) => file(`f${i}.${ext}`));

function registry(invoke = vi.fn(async () => ({}) as unknown)) {
	const logError = vi.fn();
	const readTextFile = vi.fn(async (path: string) => `text of ${path}`);
	return { reg: new MetadataRegistry({ invoke, logError, readTextFile }), invoke, logError };
}

describe('MetadataRegistry matching', () => {
	it('orders by priority, lists before globals, and asks canHandle only through its lists', () => {
		const { reg } = registry();
		const canHandle = vi.fn(() => true);
		reg.register(provider('global'));
		reg.register(provider('by-cat', { categories: ['image'] }));
		reg.register(provider('jpg-only', { extensions: ['JPG'], canHandle }));
		reg.register(provider('by-mime', { mimeTypes: ['image/png'], priority: 5 }));
		const ids = (e: FileFacts) => reg.getProvidersForFile(e).map((p) => p.id);
		expect(ids(file('a.png', { mimeType: 'image/png', category: 'image' }))).toEqual(['by-mime', 'by-cat', 'global']);
		expect(canHandle).not.toHaveBeenCalled();
		expect(ids(file('a.jpg', { category: 'image' }))).toEqual(['jpg-only', 'by-cat', 'global']);
		canHandle.mockReturnValue(false);
		expect(ids(file('b.jpg', { category: 'image' }))).toEqual(['by-cat', 'global']);
		expect(ids(file('dir', { is_dir: true, is_file: false, category: 'image' }))).toEqual(['global']);
		// Matches made before a provider comes or goes are not kept.
		const png = file('b.png', { mimeType: 'image/png', category: 'image' });
		reg.register(provider('late', { extensions: ['png'], priority: 9 }));
		expect(ids(png)).toEqual(['late', 'by-mime', 'by-cat', 'global']);
		reg.unregister('by-mime');
		expect(ids(png)).toEqual(['late', 'by-cat', 'global']);
	});

	it('offers as columns only providers shown in the menu with column-menu fields', () => {
		const { reg } = registry();
		reg.register(provider('hidden', { columnPolicy: { showInColumnMenu: false } }));
		reg.register(provider('none', { columnPolicy: { columnWhitelist: [] } }));
		reg.register(provider('shown'));
		expect(reg.getColumnProvidersForFile(file('a.txt')).map((p) => p.id)).toEqual(['shown']);
		const fields = [{ key: 'a', type: 'string' }, { key: 'b', type: 'string' }];
		expect(reg.schemaFieldsForColumnMenu(provider('x', { schema: { fields }, columnPolicy: { columnWhitelist: ['b', 'zz', 'a'] } })).map((f) => f.key)).toEqual(['b', 'a']);
	});
});

describe('MetadataRegistry registration', () => {
	const html = (key: string, rawKey?: string) => ({ key, type: 'string', format: 'html', rawKey });
	it.each([
		['blank key', 'quorex.x', [{ key: ' ', type: 'string' }], {}, 'Metadata provider "p" has a missing or duplicate schema key " "'],
		['repeated key', 'quorex.x', [{ key: 'a', type: 'string' }, { key: 'a', type: 'string' }], {}, 'Metadata provider "p" has a missing or duplicate schema key "a"'],
		['unknown format', 'quorex.x', [{ key: 'a', type: 'string', format: 'md' }], {}, 'Metadata field "a" uses unsupported display format "md"'],
		['community key without prefix', 'acme.exif', [{ key: 'iso', type: 'number' }], {}, 'Metadata field "iso" must use plugin prefix "acme.exif:"'],
		['html without rawKey', 'quorex.x', [html('a')], {}, 'Metadata field "a" with format "html" requires a distinct rawKey'],
		['html rawKey equal to key', 'quorex.x', [html('a', 'a')], {}, 'Metadata field "a" with format "html" requires a distinct rawKey'],
		['community rawKey without prefix', 'acme.exif', [html('acme.exif:a', 'raw')], {}, 'Metadata raw key "raw" must use plugin prefix "acme.exif:"'],
		['rawKey without html', 'quorex.x', [{ key: 'a', type: 'string', rawKey: 'r' }], {}, 'Metadata field "a" can declare rawKey only with format "html"'],
		['rawKey naming a field', 'quorex.x', [html('a', 'b'), { key: 'b', type: 'string' }], {}, 'Metadata raw key "b" must not be a separate schema field'],
		['default field outside the menu', 'quorex.x', [{ key: 'a', type: 'string' }], { columnWhitelist: [], defaultVisibleFields: ['a'] }, 'Metadata provider "p" default field "a" is not column-eligible']
	])('refuses %s', (_, pluginId, fields, columnPolicy, message) => {
		const { reg } = registry();
		expect(() => reg.register(provider('p', { schema: { fields }, columnPolicy }), pluginId)).toThrow(message);
		expect(reg.getProvider('p')).toBeUndefined();
	});

	it('holds built-in plug-ins to no prefix and refuses a taken id', () => {
		const { reg } = registry();
		reg.register(provider('p', { schema: { fields: [{ key: 'iso', type: 'number' }] } }), 'quorex.meta.exif');
		expect(() => reg.register(provider('p'), 'acme.exif')).toThrow('Metadata provider id collision: "p" is already registered');
		reg.register(provider('q', { schema: { fields: [{ key: 'acme.exif:iso', type: 'number' }] } }), 'acme.exif');
		expect(reg.getAllProviders().map((p) => p.id)).toEqual(['p', 'q']);
	});
});

describe('MetadataRegistry directory profile', () => {
	it.each([
		['4 matching files with the default minimum', 4, {}, false],
		['5 matching files', 5, {}, true],
		['a lowered minimum', 4, { minFilesForDominance: 2.7 }, true],
		['a threshold above the ratio', 5, { dominanceThreshold: 0.95 }, true]
	])('dominance: %s', (_, count, options, dominant) => {
		const { reg } = registry();
		reg.register(provider('img', { extensions: ['jpg'] }));
		const profile = reg.getDirectoryMetadataProfile(files(count), { path: '/d', ...options });
		expect(profile.providers[0]).toMatchObject({ providerId: 'img', matchedFiles: count, ratio: 1, dominant });
	});

	it('falls short of the threshold, skips excluded providers and folders, and sorts by ratio then priority', () => {
		const { reg } = registry();
		reg.register(provider('img', { extensions: ['jpg'] }));
		reg.register(provider('any', { columnPolicy: { excludeFromDominance: true } }));
		reg.register(provider('any2', { priority: 3 }));
		const entries = [...files(9), file('x.txt'), file('sub', { is_dir: true, is_file: false })];
		const profile = reg.getDirectoryMetadataProfile(entries);
		expect(profile).toMatchObject({ path: '', fileCount: 10, sampledCount: 10 });
		expect(profile.providers.map((p) => [p.providerId, p.ratio, p.dominant])).toEqual([
			['any2', 1, true],
			['any', 1, false],
			['img', 0.9, true]
		]);
		expect(reg.getDirectoryMetadataProfile(entries, { dominanceThreshold: 0.91 }).providers[2].dominant).toBe(false);
	});

	it('clamps the sample: at most 1000 files, none when the size is not finite', () => {
		const { reg } = registry();
		reg.register(provider('img', { extensions: ['jpg'] }));
		const big = reg.getDirectoryMetadataProfile(files(1200), { maxSample: 5000 });
		expect([big.fileCount, big.sampledCount, big.providers[0].matchedFiles]).toEqual([1200, 1000, 1000]);
		const none = reg.getDirectoryMetadataProfile(files(10), { maxSample: Number.NaN });
		expect([none.sampledCount, none.providers.length]).toEqual([0, 0]);
	});

	it('samples values within 8 per provider and 24 per directory, spread over the matching files', async () => {
		const extracted: string[] = [];
		const { reg } = registry();
		const sampled = (id: string, ext: string) =>
			provider(id, {
				extensions: [ext],
				columnPolicy: { requiresValueSampling: true },
				extract: (e) => {
					extracted.push(e.name);
					return { [`${id}.title`]: e.name.startsWith('f0') ? '' : 'x' };
				}
			});
		reg.register(sampled('a', 'jpg'));
		reg.register(sampled('b', 'png'));
		reg.register(sampled('c', 'gif'));
		reg.register(sampled('d', 'bmp'));
		reg.register(sampled('e', 'tif'));
		reg.register(provider('plain', { extensions: ['gif'] }));
		const entries = [...files(5, 'jpg'), ...files(3, 'png'), ...files(30, 'gif'), ...files(30, 'bmp'), ...files(2, 'tif')];
		const profile = await reg.refineDirectoryMetadataProfile(entries, reg.getDirectoryMetadataProfile(entries));
		const stats = Object.fromEntries(profile.providers.map((p) => [p.providerId, [p.valueSampledFiles, p.valueMatchedFiles]]));
		// Profile order is by ratio: c, d (tied, registration order), a, b, e; the budget of 24 runs out before e.
		expect(profile.providers.map((p) => p.providerId)).toEqual(['c', 'plain', 'd', 'a', 'b', 'e']);
		expect(stats).toEqual({ c: [8, 7], plain: [undefined, undefined], d: [8, 7], a: [5, 4], b: [3, 2], e: [undefined, undefined] });
		expect(extracted.filter((n) => n.endsWith('.gif'))).toEqual(['f0.gif', 'f3.gif', 'f7.gif', 'f11.gif', 'f15.gif', 'f18.gif', 'f22.gif', 'f26.gif']);
	});
});

describe('MetadataRegistry extraction', () => {
	const failing = (value: unknown) => provider('bad', { extract: () => value as never });
	const cyclic: Record<string, unknown> = {};
	cyclic.self = cyclic;
	it.each([
		['a list', [], 'quorex.x', 'metadata extraction must return a plain record'],
		['a class instance', new Date(0), 'quorex.x', 'metadata extraction must return a plain record'],
		['a key without the prefix', { iso: 1 }, 'acme.exif', 'metadata key "iso" must use plugin prefix "acme.exif:"'],
		['an infinite number', { n: Infinity }, 'quorex.x', 'metadata key "n" is not JSON-safe'],
		['a cycle', { c: cyclic }, 'quorex.x', 'metadata key "c" is not JSON-safe'],
		['a missing member', { u: undefined }, 'quorex.x', 'metadata key "u" is not JSON-safe'],
		['a sparse list', { l: [1, , 3] }, 'quorex.x', 'metadata key "l" is not JSON-safe']
	])('drops a provider returning %s and logs why', async (_, value, pluginId, message) => {
		const { reg, logError } = registry();
		reg.register({ ...failing(value), schema: undefined }, pluginId);
		reg.register(provider('good', { extract: () => ({ ok: [1, { a: null }] }) }));
		const result = await reg.extractMetadata(file('a.jpg'));
		expect(result.extracted).toEqual({ ok: [1, { a: null }] });
		expect(logError).toHaveBeenCalledWith('Metadata provider "bad" extraction failed', expect.objectContaining({ message }));
	});

	it('gives a key collision to the earlier provider and drops the later one whole', async () => {
		const { reg, logError } = registry();
		reg.register(provider('late', { extract: () => ({ title: 'late', extra: 1 }) }));
		reg.register(provider('early', { priority: 2, extract: async () => ({ title: 'early' }) }));
		reg.register(provider('throws', { extract: () => { throw new Error('boom'); } }));
		const { extracted } = await reg.extractMetadata(file('a.jpg'));
		expect(extracted).toEqual({ title: 'early' });
		expect(logError.mock.calls.map(([m, e]) => [m, (e as Error).message])).toEqual([
			['Metadata provider "late" extraction failed', 'metadata key collision at "title"'],
			['Metadata provider "throws" extraction failed', 'boom']
		]);
	});

	it('joins running extractions of one content key and caches the result', async () => {
		let release!: (v: unknown) => void;
		const invoke = vi.fn(() => new Promise((r) => (release = r)));
		const extract = vi.fn(() => ({ t: 1 }));
		const { reg } = registry(invoke);
		reg.register(provider('p', { extract }));
		const [a, b] = [reg.extractMetadata(file('a.jpg')), reg.extractMetadata(file('a.jpg'))];
		release({ Make: 'X' });
		expect(await a).toBe(await b);
		expect(await reg.extractMetadata(file('a.jpg'))).toBe(await a);
		const changed = reg.extractMetadata(file('a.jpg', { size: 11 }));
		release({});
		await changed;
		expect(invoke).toHaveBeenCalledTimes(2);
		expect(extract).toHaveBeenCalledTimes(2);
	});

	it('extracts again once a provider comes or goes, and tells its listeners', async () => {
		const { reg } = registry();
		const changed = vi.fn();
		const stop = reg.onProvidersChanged(changed);
		expect((await reg.extractMetadata(file('a.secret'))).extracted).toEqual({});
		const schema = { fields: [{ key: 'acme.lines:count', type: 'number' as const }] };
		reg.register(provider('lines', { extensions: ['secret'], schema, extract: () => ({ 'acme.lines:count': 1 }) }), 'acme.lines');
		expect((await reg.extractMetadata(file('a.secret'))).extracted).toEqual({ 'acme.lines:count': 1 });
		reg.unregister('lines');
		expect((await reg.extractMetadata(file('a.secret'))).extracted).toEqual({});
		stop();
		reg.register(provider('other'));
		expect(changed).toHaveBeenCalledTimes(2);
	});

	it('fetches raw metadata from the core and writes the entry times over it', async () => {
		const { reg, invoke } = registry(vi.fn(async () => ({ Make: 'Cam', modified: '1', ISO: 200 })));
		const seen = vi.fn(async (_e: FileFacts, _raw: unknown, api: MetadataAPI) => ({ text: await api.readTextFile() }));
		reg.register(provider('p', { extract: seen }), 'quorex.meta');
		const { raw, extracted } = await reg.extractMetadata(file('a.jpg', { created: 500 }));
		expect(raw).toEqual({ Make: 'Cam', ISO: '200', created: '500', modified: '1000' });
		expect(invoke).toHaveBeenCalledWith('get_file_metadata_cmd', { path: '/d/a.jpg', expectedSize: 10, expectedModified: 1000, traceMetrics: false });
		expect(seen).toHaveBeenCalledWith(expect.anything(), raw, expect.objectContaining({ pluginId: 'quorex.meta' }));
		expect(extracted).toEqual({ text: 'text of /d/a.jpg' });
	});

	it('turns a failed or missing core command into an empty map, and skips the core for folders and given metadata', async () => {
		const { reg, invoke } = registry(vi.fn(async () => Promise.reject('Command not found: get_file_metadata_cmd')));
		expect((await reg.extractMetadata(file('a.jpg', { modified: null }))).raw).toEqual({});
		expect((await reg.extractMetadata(file('b.jpg', { created: 7 }))).raw).toEqual({ created: '7', modified: '1000' });
		expect((await reg.extractMetadata(file('sub', { is_dir: true, is_file: false }))).raw).toEqual({});
		const given = { k: 'v' };
		expect((await reg.extractMetadata(file('c.jpg'), given)).raw).toBe(given);
		expect(invoke).toHaveBeenCalledTimes(2);
		expect(invoke.mock.calls[0]).toEqual(['get_file_metadata_cmd', { path: '/d/a.jpg', expectedSize: 10, traceMetrics: false }]);
	});

	it('evicts the first cached file when the 5001st is stored', async () => {
		const { reg, invoke } = registry();
		const all = Array.from({ length: 5001 }, (_, i) => file(`f${i}.jpg`));
		for (const f of all.slice(0, 5000)) await reg.extractMetadata(f);
		await reg.extractMetadata(all[1]);
		expect(invoke).toHaveBeenCalledTimes(5000);
		await reg.extractMetadata(all[5000]);
		await reg.extractMetadata(all[1]);
		expect(invoke).toHaveBeenCalledTimes(5001);
		await reg.extractMetadata(all[0]);
		expect(invoke).toHaveBeenCalledTimes(5002);
	});

	it('forgets a path, and a run still going when it is forgotten stores nothing', async () => {
		let release!: (v: unknown) => void;
		const invoke = vi.fn(() => new Promise((r) => (release = r)));
		const { reg } = registry(invoke);
		const running = reg.extractMetadata(file('a.jpg'));
		reg.invalidateForPath('/d/a.jpg');
		release({});
		await running;
		const again = reg.extractMetadata(file('a.jpg'));
		release({});
		await again;
		reg.invalidateForPath('/d/a');
		await reg.extractMetadata(file('a.jpg'));
		expect(invoke).toHaveBeenCalledTimes(2);
	});
});

describe('MetadataRegistry filter options', () => {
	it('labels options by their value and refuses invalid or repeated ones', async () => {
		const { reg } = registry();
		let options: unknown = [{ value: 'a' }, { value: 'b', label: 'B' }];
		let read: Promise<string> | undefined;
		reg.register(provider('p', { getFilterValueOptions: async (_k, api) => ((read ??= api.readTextFile()), options) }));
		const got = await reg.getFilterValueOptions('p', 'k');
		expect(got).toEqual([{ value: 'a', label: 'a' }, { value: 'b', label: 'B' }]);
		expect(Object.isFrozen(got) && Object.isFrozen(got[0])).toBe(true);
		expect(await reg.getFilterValueOptions('missing', 'k')).toEqual([]);
		await expect(read).rejects.toThrow('Metadata content reads are available only during extraction');
		for (options of [[{ value: 'a' }, { value: 'a' }], [{ value: ' ' }], [{ value: 'a', label: 3 }], 'x']) {
			await expect(reg.getFilterValueOptions('p', 'k')).rejects.toThrow('Metadata provider "p" returned invalid or duplicate filter options');
		}
	});
});

describe('pane metadata cells', () => {
	it('fill from the registry: extracted values over raw ones, and a pane invalidation reaches the registry', async () => {
		const invoke = vi.fn(async () => ({ Make: 'Cam', title: 'raw' }));
		const { reg } = registry(invoke);
		reg.register(provider('p', { extract: (_e, raw) => ({ title: `${raw.Make} shot` }) }));
		const cache = new MetadataValueCache(registryMetadataExtractor(reg));
		const photo = entry('a.jpg', { path: '/d/a.jpg', size: 3, modified: 9 });
		cache.pruneToListing([photo]);
		await cache.request('cell', photo, 'visible');
		expect(cache.peek(photo)).toEqual({ Make: 'Cam', title: 'Cam shot', modified: '9' });
		cache.invalidatePath('/d/a.jpg', 'p');
		await cache.request('cell', photo, 'visible');
		expect(invoke).toHaveBeenCalledTimes(2);
	});
});
