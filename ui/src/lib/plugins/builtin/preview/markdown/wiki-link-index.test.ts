import { describe, expect, it, vi } from 'vitest';
import { BESIDE_FOLDER_LIMIT, LIMITED_NOTICE_ID, MAX_SEARCH_CACHE_ENTRIES, WikiLinkIndex, type WikiLinkIndexHost } from './wiki-link-index';
import { makeFileEntry } from '$lib/explorer/file-entry';
import { resolveFileEmbedContentHeight, resolveFileEmbedTargetPath } from './file-embed.logic';
import { FileEmbedOwnership } from './file-embed-ownership.svelte';
import { hiddenGlobsReady } from '$lib/explorer/visibility';

// The settings load the glob engine before they publish a pattern with glob syntax.
await hiddenGlobsReady(['*']);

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

describe('the files beside a note in a plain folder', () => {
	// A folder the core knows nothing of: its search answers no candidate.
	function plainFolder(tree: Record<string, [string, boolean][]>, globs: string[] = []) {
		const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
			if (name === 'search_wiki_links_cmd') return { state: 'notFound', candidates: [] };
			if (name === 'read_directory') {
				const dir = args!.path as string;
				return (tree[dir] ?? []).map(([n, isDir]) => makeFileEntry(n, `${dir}/${n}`, { is_dir: isDir, is_file: !isDir }));
			}
			throw new Error(`unexpected ${name}`);
		});
		return { index: new WikiLinkIndex({ invoke: invoke as WikiLinkIndexHost['invoke'], storageReady: async () => {}, hiddenGlobs: () => globs }), invoke };
	}

	it.each([
		['a file beside the note', 'Proj', [['/n/Project plan.md', './Project plan.md', 'Beside this note']]],
		['a file in a folder below', 'draft', [['/n/sub/Draft.md', './sub/Draft.md', 'Beside this note · sub']]],
		['the empty query: all but the note itself and hidden files', '', [
			['/n/Project plan.md', './Project plan.md', 'Beside this note'],
			['/n/sub/Draft.md', './sub/Draft.md', 'Beside this note · sub']
		]],
		['no match', 'zzz', []]
	])('%s', async (_name, query, want) => {
		const { index } = plainFolder(
			{ '/n': [['note.md', false], ['Project plan.md', false], ['.secret.md', false], ['x.tmp', false], ['sub', true]], '/n/sub': [['Draft.md', false]] },
			['*.tmp']
		);
		const found = await index.searchAsync(query, '/n/note.md');
		expect(found.map((c) => [c.id, c.target, c.subtitle])).toEqual(want);
		// A chosen target resolves against the note's folder without the core.
		for (const [path, target] of want) expect(index.resolve(target, '/n/note.md')).toBe(path);
	});

	it('reads the folder once for many queries, and says when folders were left unread', async () => {
		const folders: [string, boolean][] = Array.from({ length: BESIDE_FOLDER_LIMIT + 1 }, (_, i) => [`f${String(i).padStart(2, '0')}`, true]);
		const tree: Record<string, [string, boolean][]> = { '/n': [['Plan a.md', false], ...folders] };
		for (const [f] of folders) tree[`/n/${f}`] = [[`Plan ${f}.md`, false]];
		const { index, invoke } = plainFolder(tree);
		const found = await index.searchAsync('plan', '/n/note.md');
		await index.searchAsync('pla', '/n/note.md');
		expect(invoke.mock.calls.filter(([n]) => n === 'read_directory')).toHaveLength(1 + BESIDE_FOLDER_LIMIT);
		expect(found).toHaveLength(1 + BESIDE_FOLDER_LIMIT + 1);
		expect(found.at(-1)).toMatchObject({ id: LIMITED_NOTICE_ID, disabled: true });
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
