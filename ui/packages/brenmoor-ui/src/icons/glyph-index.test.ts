// @vitest-environment node
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { getIconData } from '@iconify/utils';
import type { IconifyJSON } from '@iconify/types';
import { describe, expect, it, vi } from 'vitest';
import { fetchedGlyphIndexModule, glyphIndexModule, glyphText } from '../../scripts/glyph-index-plugin';
import { fetchGlyphIndex, fetchGlyphText, lazyIconSet, type FetchedGlyphIndexModule, type GlyphIndexModule } from './glyph-index';
import { GlyphByteReader } from './glyph-byte-reader';
import { deferredIconSetLoaders, loadFirstPaintIconCollections, type DeferredIconSet } from './icon-sets';
import './first-paint';
import { iconRegistry } from './registry.svelte';

const require = createRequire(import.meta.url);
const readJson = (prefix: string): IconifyJSON =>
	JSON.parse(readFileSync(require.resolve(`@iconify-json/${prefix}/icons.json`), 'utf8'));

// The module text as the build serves it, evaluated as a module.
const evaluate = async (set: IconifyJSON): Promise<GlyphIndexModule> =>
	import(/* @vite-ignore */ 'data:text/javascript;base64,' + Buffer.from(glyphIndexModule(set)).toString('base64'));

const plain = (set: IconifyJSON) => ({ ...set, icons: Object.fromEntries(Object.entries(set.icons)) });

describe('icon sets in their light form', () => {
	const fixture: IconifyJSON = {
		prefix: 'demo',
		width: 24,
		height: 24,
		icons: {
			plain: { body: '<path d="M0 0h24v24H0z"/>' },
			quoted: { body: `<text font-family='A "B"'>it's \\ back</text>` },
			lines: { body: '<g>\n<path d="M1 1"/>\r\n</g>\u2028\u2029' },
			wide: { body: '<path d="M2 2"/>', width: 32, hidden: true },
			'': { body: '' }
		},
		aliases: { alias: { parent: 'wide', hFlip: true } },
		chars: { e000: 'plain' }
	};

	it('stands for the same set: fields, names in order, bodies and per-glyph fields', async () => {
		const set = lazyIconSet(await evaluate(fixture));
		expect(plain(set)).toEqual(fixture);
		expect(Object.keys(set.icons)).toEqual(Object.keys(fixture.icons));
		expect(['plain', 'missing', 'toString'].map((name) => name in set.icons)).toEqual([true, false, false]);
		expect(set.icons.missing).toBeUndefined();
		expect(getIconData(set, 'alias')).toEqual(getIconData(fixture, 'alias'));
		// A glyph read twice is one object.
		expect(set.icons.quoted).toBe(set.icons.quoted);
	});

	it('a set whose glyphs are fetched as text stands for the same set', async () => {
		const module = (await import(
			/* @vite-ignore */ 'data:text/javascript;base64,' +
				Buffer.from(fetchedGlyphIndexModule(fixture, JSON.stringify('/glyphs/demo.txt'))).toString('base64')
		)) as FetchedGlyphIndexModule;
		const fetched: string[] = [];
		const light = await fetchGlyphIndex(module, async (url) => (fetched.push(url), glyphText(fixture)));
		expect(fetched).toEqual(['/glyphs/demo.txt']);
		const set = lazyIconSet(light);
		expect(plain(set)).toEqual(fixture);
		expect(getIconData(set, 'alias')).toEqual(getIconData(fixture, 'alias'));
		// A module that holds its glyphs is used as it is.
		expect(await fetchGlyphIndex(await evaluate(fixture), () => Promise.reject(new Error('fetched')))).toMatchObject({ names: light.names, bodies: light.bodies });
	});

	it('fetched glyphs are not decoded until the decode gate opens, the fetch itself not held', async () => {
		const fetchSpy = vi.spyOn(globalThis, 'fetch').mockImplementation(async () => new Response(glyphText(fixture)));
		const decode = vi.spyOn(TextDecoder.prototype, 'decode');
		try {
			let open!: () => void;
			const gate = new Promise<void>((resolve) => (open = resolve));
			let text: string | null = null;
			const read = fetchGlyphText('/glyphs/demo.txt', () => gate).then((t) => (text = t));
			await new Promise((r) => setTimeout(r, 20));
			expect(fetchSpy).toHaveBeenCalledOnce();
			expect(decode).not.toHaveBeenCalled();
			expect(text).toBeNull();
			open();
			await read;
			expect(text).toBe(glyphText(fixture));
		} finally {
			fetchSpy.mockRestore();
			decode.mockRestore();
		}
	});

	// A stand-in for the reading worker: answers each read with `reply`, or fails to start.
	class FakeReader {
		onmessage: ((e: MessageEvent) => void) | null = null;
		onerror: (() => void) | null = null;
		posted: { id: number; url: string }[] = [];
		terminated = false;
		constructor(private reply: 'bytes' | 'error' | 'broken') {}
		postMessage(message: { id: number; url: string }) {
			this.posted.push(message);
			setTimeout(() => {
				if (this.reply === 'broken') return this.onerror?.();
				const data = this.reply === 'bytes' ? { id: message.id, bytes: new TextEncoder().encode(glyphText(fixture)).buffer } : { id: message.id, error: 'icon glyphs: 404' };
				this.onmessage?.({ data } as MessageEvent);
			}, 0);
		}
		terminate() {
			this.terminated = true;
		}
	}

	it.each([
		{ reply: 'bytes', gated: true, onWorker: true, pageFetches: 0, result: 'text' },
		{ reply: 'error', gated: true, onWorker: true, pageFetches: 0, result: 'icon glyphs: 404' },
		// A worker that cannot start hands the read back to the page.
		{ reply: 'broken', gated: true, onWorker: true, pageFetches: 1, result: 'text' },
		// A set the first paint waits on is read at once, on the page.
		{ reply: 'bytes', gated: false, onWorker: false, pageFetches: 1, result: 'text' }
	] as const)('a background set is read off the page thread ($reply, gated $gated)', async ({ reply, gated, onWorker, pageFetches, result }) => {
		const fetchSpy = vi.spyOn(globalThis, 'fetch').mockImplementation(async () => new Response(glyphText(fixture)));
		const workers: FakeReader[] = [];
		const reader = new GlyphByteReader(() => {
			const worker = new FakeReader(reply);
			workers.push(worker);
			return worker as unknown as Worker;
		});
		try {
			const read = fetchGlyphText('/glyphs/demo.txt', gated ? () => Promise.resolve() : undefined, (url) => reader.read(url));
			const outcome = await read.then(
				(text) => (text === glyphText(fixture) ? 'text' : text),
				(error: Error) => error.message
			);
			expect(outcome).toBe(result);
			expect(fetchSpy).toHaveBeenCalledTimes(pageFetches);
			expect(workers.flatMap((w) => w.posted.map((p) => p.url))).toEqual(onWorker ? ['/glyphs/demo.txt'] : []);
			// The thread goes once nothing is left to read.
			expect(workers.every((w) => w.terminated)).toBe(true);
		} finally {
			fetchSpy.mockRestore();
		}
	});

	it('an empty set has no glyphs, inline or fetched', async () => {
		const empty = { prefix: 'none', icons: {} };
		expect(Object.keys(lazyIconSet(await evaluate(empty)).icons)).toEqual([]);
		const fetched = await fetchGlyphIndex({ fields: { prefix: 'none' }, extras: {}, glyphsUrl: 'x' }, async () => glyphText(empty));
		expect(Object.keys(lazyIconSet(fetched).icons)).toEqual([]);
	});

	it.each(['a\u0001b', 'a\u0002b'])('refuses a body that holds a separator (%j)', (body) => {
		expect(() => glyphIndexModule({ prefix: 'bad', icons: { x: { body } } })).toThrow(/cannot be indexed/);
		expect(() => glyphText({ prefix: 'bad', icons: { x: { body } } })).toThrow(/cannot be indexed/);
	});

	// Every glyph and alias of a registered set, as drawn, against the published JSON.
	const differing = (set: IconifyJSON, json: IconifyJSON) =>
		[...Object.keys(json.icons), ...Object.keys(json.aliases ?? {})].filter(
			(name) => JSON.stringify(getIconData(set, name)) !== JSON.stringify(getIconData(json, name))
		);

	it.each(['mdi', 'carbon', 'iconoir', 'svg-spinners', 'line-md'])('the whole first-paint set %s draws as its published JSON does', async (prefix) => {
		await loadFirstPaintIconCollections();
		const json = readJson(prefix);
		const set = iconRegistry.get(prefix)!;
		expect(Object.keys(set.icons)).toEqual(Object.keys(json.icons));
		expect(differing(set, json)).toEqual([]);
	}, 120_000);

	it.each(['fluent-color', 'catppuccin', 'fa', 'circle-flags', 'material-icon-theme'] as DeferredIconSet[])(
		'the registered %s set draws every glyph and alias as its published JSON does',
		async (prefix) => {
			const json = readJson(prefix);
			const set = await deferredIconSetLoaders[prefix]();
			expect(Object.keys(set.icons)).toEqual(Object.keys(json.icons));
			expect(differing(set, json)).toEqual([]);
			expect(set.info?.name).toBeTruthy();
		},
		60_000
	);
});

describe('the name index of the sets the interface draws from', () => {
	it('is built once the page is idle, one set a callback, so a glyph drawn later reads no names', async () => {
		// Idle spells: long ones for the two sets before carbon, two too short for an index, then long ones.
		const spells = [50, 50, 5, 19];
		const idle: (() => void)[] = [];
		vi.stubGlobal('requestIdleCallback', (run: (deadline: { timeRemaining(): number }) => void) => {
			const left = spells.shift() ?? 50;
			idle.push(() => run({ timeRemaining: () => left }));
		});
		try {
			// Light sets that count the reads of their names.
			let reads = 0;
			const light = (prefix: string) =>
				lazyIconSet({
					fields: { prefix },
					extras: {},
					get names() {
						reads++;
						return 'a\nb';
					},
					bodies: '<a/>\u0001<b/>'
				} as GlyphIndexModule);
			const loaders = Object.fromEntries(['carbon', 'iconoir'].map((prefix) => [prefix, async () => light(prefix)]));
			const { IconSetLoading } = await import('./icon-sets');
			await new IconSetLoading({}, () => {}, loaders).loadFirstPaintIconCollections();
			expect(reads, 'nothing read before the page is idle').toBe(0);
			const perCallback: number[] = [];
			while (idle.length) {
				const before = reads;
				idle.shift()!();
				perCallback.push(reads - before);
			}
			// Nothing in the short spells; then each set's index is one reading of its names (its two
			// reads), one set a callback.
			expect(perCallback.slice(0, 6)).toEqual([0, 0, 0, 0, 2, 2]);
			expect(perCallback.filter((n) => n > 0)).toEqual([2, 2]);
			const built = reads;
			expect(iconRegistry.resolve('iconoir:b')?.body).toBe('<b/>');
			expect(reads, 'the lookup took the index made').toBe(built);
		} finally {
			vi.unstubAllGlobals();
		}
	});
});
