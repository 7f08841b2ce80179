import { describe, expect, it, vi } from 'vitest';
import { MAX_SEARCH_CACHE_ENTRIES, WikiLinkIndex, type WikiLinkIndexHost } from './wiki-link-index';
import { resolveFileEmbedContentHeight, resolveFileEmbedTargetPath } from './file-embed.logic';
import { FileEmbedOwnership } from './file-embed-ownership.svelte';

function host(overrides: Partial<WikiLinkIndexHost> = {}) {
	let globs: string[] = ['*.tmp'];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		const request = (args?.request ?? {}) as { query?: string; target?: string };
		if (name === 'search_wiki_links_cmd') {
			return {
				state: 'ready',
				candidates: [
					{ id: `/w/${request.query}.md`, target: request.query, label: request.query, subtitle: 'w', icon: '', availability: 'available', tooltip: 'tip' }
				]
			};
		}
		if (name === 'resolve_wiki_link_cmd') return { state: 'exact', absolutePath: `/w/${request.target}.md`, tooltip: 't', icon: 'i' };
		throw new Error(`unexpected ${name}`);
	});
	const h: WikiLinkIndexHost = { invoke: invoke as WikiLinkIndexHost['invoke'], storageReady: async () => {}, hiddenGlobs: () => globs, ...overrides };
	return { h, invoke, setGlobs: (g: string[]) => (globs = g) };
}

const searches = (invoke: ReturnType<typeof vi.fn>) => invoke.mock.calls.filter(([name]) => name === 'search_wiki_links_cmd').length;

describe('WikiLinkIndex', () => {
	it('answers empty first, then from the cache; a change of the always-hide globs asks again', async () => {
		const { h, invoke, setGlobs } = host();
		const index = new WikiLinkIndex(h);
		expect(index.search('Plan', '/w/a.md')).toEqual([]);
		await index.searchAsync('Plan', '/w/a.md');
		expect(index.search('PLAN', '/w/a.md')).toEqual([{ id: '/w/Plan.md', target: 'Plan', label: 'Plan', subtitle: 'w', icon: '' }]);
		expect(searches(invoke)).toBe(1);
		setGlobs(['*.bak']);
		expect(index.search('plan', '/w/a.md')).toEqual([]);
		await vi.waitFor(() => expect(searches(invoke)).toBe(2));
		// The candidates primed the resolution and display caches.
		setGlobs(['*.tmp']);
		expect(index.resolve('Plan', '/w/a.md')).toBe('/w/Plan.md');
	});

	it('shares one request per key and keeps at most 64 keys, dropping the oldest stored', async () => {
		const { h, invoke } = host();
		const index = new WikiLinkIndex(h);
		await Promise.all([index.searchAsync('q0'), index.searchAsync('q0')]);
		expect(searches(invoke)).toBe(1);
		for (let i = 1; i <= MAX_SEARCH_CACHE_ENTRIES; i++) await index.searchAsync(`q${i}`);
		expect(index.search('q1')).toHaveLength(1);
		expect(index.search('q0')).toEqual([]);
	});

	it.each([
		['./notes/a.md', '/w/docs/cur.md', '/w/docs/notes/a.md'],
		['../b.md', '/w/docs/cur.md', '/w/b.md'],
		['./sub/', '/w/docs/cur.md', '/w/docs/sub'],
		['../b.md', undefined, null]
	])('resolves the explicit target %s from %s without a command', (target, from, expected) => {
		const { h, invoke } = host();
		const index = new WikiLinkIndex(h);
		expect(index.resolve(target, from)).toBe(expected);
		expect(invoke).not.toHaveBeenCalled();
		if (expected) expect(index.display(target, from)?.tooltip).toBe(expected);
	});

	it('dispatches a bubbling "keyup" to the focused inline surface once results arrive', async () => {
		const surface = document.createElement('div');
		surface.setAttribute('data-md-inline-surface', '');
		surface.tabIndex = 0;
		document.body.append(surface);
		surface.focus();
		const keyups: KeyboardEvent[] = [];
		document.body.addEventListener('keyup', (e) => keyups.push(e as KeyboardEvent));
		const index = new WikiLinkIndex(host().h);
		await index.searchAsync('x');
		await Promise.resolve();
		expect(keyups).toHaveLength(1);
		expect(keyups[0].target).toBe(surface);
		surface.remove();
	});

	it('a failed search answers the cached list, or nothing', async () => {
		const { h } = host({ invoke: (async () => Promise.reject(new Error('down'))) as WikiLinkIndexHost['invoke'] });
		expect(await new WikiLinkIndex(h).searchAsync('x')).toEqual([]);
	});

	it('a bare target that misses before the stores are ready is resolved after', async () => {
		let ready = false;
		const index = new WikiLinkIndex(
			host({
				invoke: (async (_name: string, args?: Record<string, unknown>) => ({
					state: ready ? 'exact' : 'notFound',
					absolutePath: ready ? `/w/${(args!.request as { target: string }).target}.md` : undefined
				})) as WikiLinkIndexHost['invoke']
			}).h
		);
		expect(await resolveFileEmbedTargetPath(index, 'Plan', '/w/a.md', async () => void (ready = true))).toBe('/w/Plan.md');
	});
});

describe('file embeds', () => {
	it('the first embed of a file owns it; release by another id keeps the owner', () => {
		const ownership = new FileEmbedOwnership();
		expect(ownership.claim('/w/a.md', 'one')).toBe('one');
		expect(ownership.claim('/w/a.md', 'two')).toBe('one');
		ownership.release('/w/a.md', 'two');
		expect(ownership.owner('/w/a.md')).toBe('one');
		ownership.release('/w/a.md', 'one');
		expect(ownership.owner('/w/a.md')).toBeUndefined();
		expect(ownership.claim('/w/a.md', 'two')).toBe('two');
	});

	it.each([
		[{ error: true, flowsWithDocument: false, near: true, measured: 300, width: 800 }, null],
		[{ error: false, flowsWithDocument: true, near: true, measured: 300, width: 800 }, null],
		[{ error: false, flowsWithDocument: true, near: false, measured: 512, width: 800 }, 512],
		[{ error: false, flowsWithDocument: false, near: true, measured: 0, width: 400 }, 240],
		[{ error: false, flowsWithDocument: false, near: true, measured: 0, width: 800 }, 360],
		[{ error: false, flowsWithDocument: false, near: true, measured: 0, width: 2000 }, 420]
	])('content height of %o is %s', (input, height) => {
		expect(resolveFileEmbedContentHeight(input)).toBe(height);
	});
});
