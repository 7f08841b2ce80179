// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { FileEntry } from '../file-entry';
import { entry, fileColumns } from '../view-model/test-entries';
import {
	CHANGE_APPLY_INTERVAL_MS,
	DirectoryRuntimeHost,
	FIRST_ROWS_MIN,
	OPERATION_CHANGE_WAIT_MS,
	PREFETCH_CLAIM_MS,
	TabDirectoryHost,
	UNAVAILABLE_FOLDER_MESSAGE,
	type DirectoryOpenResult,
	type HostEventFrame,
	type HostPane
} from './directory-runtime-host.svelte';
import type { ColumnsChangePayload } from './listing-changes';
import { expandListingColumns, firstRowsBefore, isFirstRowsOnly, LISTING_PACKED_TYPE, type FirstRows, type ListingColumns } from './listing-encoding';
import { packListing } from './listing-fixture';
import { whenNoForegroundLoad } from '../../core/foreground-loads';

function fakeCore(answer: (args: { path: string; force: boolean }) => DirectoryOpenResult | Promise<DirectoryOpenResult>) {
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	let handler: ((payload: unknown) => void) | null = null;
	const reconnected = new Set<() => void>();
	const toasts: string[] = [];
	const bridge = {
		onReconnected: (h: () => void) => {
			reconnected.add(h);
			return () => reconnected.delete(h);
		},
		invoke: vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
			calls.push({ name, args });
			if (name === 'open_directory_cmd') return answer(args as { path: string; force: boolean });
			return null;
		}) as never,
		listen: (async (_event: string, h: (payload: unknown) => void) => {
			handler = h;
			return () => {
				handler = null;
			};
		}) as never,
		toastError: (m: string) => {
			toasts.push(m);
		}
	};
	const count = (name: string) => calls.filter((c) => c.name === name).length;
	return { bridge, calls, count, toasts, emit: (p: unknown) => handler?.(p), reconnect: () => reconnected.forEach((h) => h()) };
}

/** Replies the test hands out itself, in the order it chooses. */
function heldReplies() {
	const waiting: { path: string; reply(result: DirectoryOpenResult): void }[] = [];
	const answer = ({ path }: { path: string }) => new Promise<DirectoryOpenResult>((reply) => waiting.push({ path, reply }));
	return { answer, waiting };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const names = (files: readonly FileEntry[]) => files.map((f) => f.name);

function pane(id: string, path = '/t') {
	const seen: { files: FileEntry[]; path: string }[] = [];
	const p: HostPane & { seen: typeof seen; path: string } = {
		id,
		path,
		seen,
		currentPath: () => p.path,
		notifySharedListingUpdated: (files, at) => seen.push({ files, path: at }),
		checkWorkspace: async () => {},
		workspaceRoot: () => null
	};
	return p;
}

const listing = (path: string, names: string[], generation = 1): DirectoryOpenResult => ({
	path,
	entries: names.map((n) => entry(n, { path: `${path}/${n}` })),
	revision: { filesystemGeneration: generation },
	folderUnavailable: false
});

/** A pane whose Workspace check waits for `checked()`, which binds it to `root`. */
function paneWithHeldCheck(root: string | null) {
	let release = () => {};
	let bound: string | null = null;
	const p = {
		...pane('p1'),
		checkWorkspace: () => new Promise<void>((done) => (release = () => ((bound = root), done()))),
		workspaceRoot: () => bound
	};
	return { p, checked: () => release() };
}

describe('DirectoryRuntimeHost', () => {
	it('loads a folder shown in two tabs once and releases it once per open after the last pane leaves', async () => {
		const core = fakeCore(({ path }) => listing(path, ['a']));
		const host = new DirectoryRuntimeHost(core.bridge);
		const [p1, p2] = [pane('p1'), pane('p2')];
		await host.loadForPane(p1, '/t', 'tab1');
		await host.loadForPane(p2, '/t', 'tab2');
		expect(core.count('open_directory_cmd')).toBe(1);
		host.unbindPane(p1);
		expect(core.count('release_directory_cmd')).toBe(0);
		host.unbindPane(p2);
		expect(core.count('release_directory_cmd')).toBe(1);
		expect(host.getBucket('/t')).toBeUndefined();
	});

	it('has a pane shown a listing another pane loaded check its own Workspace', async () => {
		const core = fakeCore(({ path }) => listing(path, ['a']));
		const host = new DirectoryRuntimeHost(core.bridge);
		const checked: string[] = [];
		const watching = (id: string) => ({ ...pane(id), checkWorkspace: async (path: string) => void checked.push(`${id} ${path}`) });
		const [p1, p2] = [watching('p1'), watching('p2')];
		await host.loadForPane(p1, '/t', 'tab1');
		await host.loadForPane(p2, '/t', 'tab2');
		await host.loadForPane(p2, '/t', 'tab2', { skipWorkspace: true });
		expect(checked).toEqual(['p1 /t', 'p2 /t']);
		expect(core.count('open_directory_cmd')).toBe(1);
	});

	it('asks for the listing while the values the view arranges by are read, and shows it once they are in', async () => {
		const core = fakeCore(({ path }) => listing(path, ['a']));
		const host = new DirectoryRuntimeHost(core.bridge);
		let valuesIn!: () => void;
		const values = new Promise<void>((r) => (valuesIn = r));
		const asked: unknown[] = [];
		const p = { ...pane('p1'), checkWorkspace: async (_: string, options?: unknown) => void asked.push(options), arrangedValues: () => values };
		const loading = host.loadForPane(p, '/t', 'tab1');
		await settle();
		expect(asked).toEqual([{ valuesBeside: true }]);
		expect(core.count('open_directory_cmd')).toBe(1);
		expect(p.seen.filter((s) => s.files.length > 0)).toEqual([]);
		valuesIn();
		await loading;
		expect(names(p.seen.at(-1)!.files)).toEqual(['a']);
	});

	it('a deactivated tab gives its folders up and catches up when active again', async () => {
		const core = fakeCore(({ path }) => listing(path, ['a']));
		const host = new DirectoryRuntimeHost(core.bridge);
		const tab = new TabDirectoryHost(host, 'tab1');
		const p = pane('p1');
		await tab.loadForPane(p, '/t');
		tab.onTabDeactivated();
		expect(core.count('release_directory_cmd')).toBe(1);
		tab.onTabActivated();
		await new Promise((r) => setTimeout(r, 0));
		const opens = core.calls.filter((c) => c.name === 'open_directory_cmd');
		expect(opens.length).toBeGreaterThanOrEqual(2);
		expect(opens.at(-1)!.args.force).toBe(true);
		expect(host.getBucket('/t')!.isLoading).toBe(false);
	});

	it('reads a folder once when its tab is already active, and once more when the tab catches up', async () => {
		const core = fakeCore(({ path }) => listing(path, ['a']));
		const host = new DirectoryRuntimeHost(core.bridge);
		const tab = new TabDirectoryHost(host, 'tab1');
		tab.onTabActivated();
		const p = pane('p1');
		await tab.loadForPane(p, '/t');
		expect(core.count('open_directory_cmd')).toBe(1);
		tab.onTabDeactivated();
		tab.onTabActivated();
		await new Promise((r) => setTimeout(r, 0));
		expect(core.calls.filter((c) => c.name === 'open_directory_cmd').map((c) => c.args.force)).toEqual([false, true]);
		host.unbindPane(p);
		expect(core.count('release_directory_cmd')).toBe(core.count('open_directory_cmd'));
	});

	it('applies change events keyed by the canonical path, even for a listing opened under another form', async () => {
		const core = fakeCore(() => listing('/real/t', ['a']));
		const host = new DirectoryRuntimeHost(core.bridge);
		const p = pane('p1', '/link/t/');
		await host.loadForPane(p, '/link/t/', 'tab1');
		core.emit(listing('/REAL/T', ['ignored'], 2));
		core.emit(listing('/real/t', ['a', 'b'], 2));
		expect(host.getBucket('/link/t/')!.files.map((f) => f.name)).toEqual(['a', 'b']);
		expect(host.getBucket('/link/t/')!.revision).toEqual({ filesystemGeneration: 2 });
	});

	it.each([
		['a rename the change shows', ['b.txt'], [{ kind: 'rename', fromPath: '/t/a.txt', toPath: '/t/b.txt' }], [['/t/a.txt', '/t/b.txt']]],
		['a file gone and another made', ['b.txt'], [{ kind: 'remove', path: '/t/a.txt' }, { kind: 'create', path: '/t/b.txt' }], []],
		[
			'a file replaced in place by a save (its old self renamed away to the name written)',
			['a.txt'],
			[
				{ kind: 'create', path: '/t/.a.txt.tmp' },
				{ kind: 'rename', fromPath: '/t/.a.txt.tmp', toPath: '/t/a.txt' },
				{ kind: 'rename', fromPath: '/t/a.txt', toPath: '/t/.a.txt.tmp' },
				{ kind: 'remove', path: '/t/.a.txt.tmp' }
			],
			[['/t/.a.txt.tmp', '/t/a.txt']]
		]
	])('is told of %s, with the rows it shows', async (_, after, evidence, renames) => {
		const core = fakeCore(() => listing('/t', ['a.txt']));
		const heard: [string, string, string[]][] = [];
		const p = pane('p1');
		const host = new DirectoryRuntimeHost(core.bridge, (from, to) => heard.push([from, to, names(p.seen.at(-1)!.files)]));
		await host.loadForPane(p, '/t', 'tab1');
		core.emit({ ...listing('/t', after, 2), evidence });
		expect(heard).toEqual(renames.map(([from, to]) => [from, to, after]));
	});

	it('a failed load shows the toast and an empty listing; an unavailable folder is reused until forced', async () => {
		let fail = true;
		const core = fakeCore(({ path }) => {
			if (fail) throw 'Directory Runtime lock is poisoned';
			return { ...listing(path, []), folderUnavailable: true };
		});
		const host = new DirectoryRuntimeHost(core.bridge);
		const p = pane('p1');
		await host.loadForPane(p, '/t', 'tab1');
		expect(core.toasts).toEqual(['Could not refresh folder: Directory Runtime lock is poisoned']);
		expect(host.getBucket('/t')!.files).toEqual([]);
		fail = false;
		await host.loadForPane(p, '/t', 'tab1', { force: true });
		expect(host.getBucket('/t')!.loadError).toBe(UNAVAILABLE_FOLDER_MESSAGE);
		const before = core.count('open_directory_cmd');
		await host.loadForPane(p, '/t', 'tab1');
		expect(core.count('open_directory_cmd')).toBe(before);
		await host.loadForPane(p, '/t', 'tab1', { force: true });
		expect(core.count('open_directory_cmd')).toBe(before + 1);
	});

	it('Back and Forward during a slow first load leave the pane on the folder it arrived at, loaded', async () => {
		const held = heldReplies();
		const core = fakeCore((args) => (args.path === '/a' && held.waiting.length === 0 ? held.answer(args) : listing(args.path, [`in${args.path.slice(1)}`])));
		const host = new DirectoryRuntimeHost(core.bridge);
		const p = pane('p1', '/a');
		const firstA = host.loadForPane(p, '/a', 'tab1');
		await settle();
		p.path = '/b';
		await host.loadForPane(p, '/b', 'tab1');
		p.path = '/a';
		await host.loadForPane(p, '/a', 'tab1');
		const bucket = host.getBucket('/a')!;
		expect({ loaded: bucket.loaded, isLoading: bucket.isLoading, files: names(bucket.files) }).toEqual({ loaded: true, isLoading: false, files: ['ina'] });
		expect(p.seen.at(-1)).toMatchObject({ path: '/a', files: bucket.files });
		held.waiting[0].reply(listing('/a', ['old']));
		await firstA;
		await settle();
		expect(names(host.getBucket('/a')!.files)).toEqual(['ina']);
		host.unbindPane(p);
		expect(core.count('release_directory_cmd')).toBe(core.count('open_directory_cmd'));
	});

	it.each([
		{ load: 'the first load', reply: 1, shown: ['a', 'b'] },
		{ load: 'the first load', reply: 2, shown: ['a', 'c'] },
		{ load: 'a tab catching up', reply: 1, shown: ['a', 'b'] }
	])('an open reply of generation $reply after a change event of generation 2, during $load, shows $shown', async ({ load, reply, shown }) => {
		const held = heldReplies();
		const core = fakeCore(held.answer);
		const host = new DirectoryRuntimeHost(core.bridge);
		const tab = new TabDirectoryHost(host, 'tab1');
		const p = pane('p1');
		let running: Promise<void>;
		if (load === 'the first load') {
			running = tab.loadForPane(p, '/t');
		} else {
			const first = tab.loadForPane(p, '/t');
			await settle();
			held.waiting.shift()!.reply(listing('/t', ['a']));
			await first;
			tab.onTabDeactivated();
			running = host.catchUpTab('tab1');
		}
		await settle();
		core.emit(listing('/t', ['a', 'b'], 2));
		held.waiting.shift()!.reply(listing('/t', reply === 1 ? ['a'] : ['a', 'c'], reply));
		await running;
		expect(names(host.getBucket('/t')!.files)).toEqual(shown);
		expect(host.getBucket('/t')!.isLoading).toBe(false);
		expect(p.seen.at(-1)!.files.map((f) => f.name)).toEqual(shown);
	});

	it('after the event channel comes back, opens the active tabs\' folders again and shows what changed meanwhile', async () => {
		let names = ['a'];
		const core = fakeCore(({ path }) => listing(path, names));
		const host = new DirectoryRuntimeHost(core.bridge);
		const [shown, hidden] = [new TabDirectoryHost(host, 'tab1'), new TabDirectoryHost(host, 'tab2')];
		const [p1, p2] = [pane('p1', '/t'), pane('p2', '/u')];
		await shown.loadForPane(p1, '/t');
		await hidden.loadForPane(p2, '/u');
		hidden.onTabDeactivated();
		const opensBefore = core.count('open_directory_cmd');
		names = ['a', 'made-while-away'];
		core.reconnect();
		await settle();
		const reopened = core.calls.slice(-1);
		expect(core.count('open_directory_cmd')).toBe(opensBefore + 1);
		expect(reopened[0].args).toMatchObject({ path: '/t', force: true });
		expect(host.getBucket('/t')!.files.map((f) => f.name)).toEqual(['a', 'made-while-away']);
		// The core dropped the earlier references itself: only the new open is given back.
		const releasesBefore = core.count('release_directory_cmd');
		host.unbindPane(p1);
		expect(core.count('release_directory_cmd') - releasesBefore).toBe(1);
	});

	it.each([
		['columns', (rest: object, columns: ListingColumns) => ({ ...rest, entryColumns: columns })],
		['packed', (rest: object, columns: ListingColumns) => packListing(rest as Record<string, unknown>, columns)]
	])('asks for the packed form of a listing and shows the entries its %s answer stands for', async (_form, answer) => {
		const core = fakeCore(({ path }) => {
			const { entries: _, ...rest } = listing(path, []);
			const columns = { count: 2, names: 'a/b', flags: [1, 2], size: [3, 0], created: [null, null], modified: [4, 5], paths: [], symlinkTargets: [], exif: [] };
			return answer(rest, columns) as never;
		});
		const host = new DirectoryRuntimeHost(core.bridge);
		const p = pane('p1');
		await host.loadForPane(p, '/t', 'tab1');
		expect((core.bridge.invoke as unknown as ReturnType<typeof vi.fn>).mock.calls[0][2]).toEqual({ accept: LISTING_PACKED_TYPE });
		expect(p.seen.at(-1)!.files.map((f) => [f.path, f.is_dir, f.size, f.created, f.modified])).toEqual([
			['/t/a', false, 3, null, 4],
			['/t/b', true, 0, null, 5]
		]);
		expect(host.getBucket('/t')!.revision).toEqual({ filesystemGeneration: 1 });
	});

	it('shows a large listing by the first rows its pane picks, then makes it whole with the same objects before the load ends', async () => {
		const count = FIRST_ROWS_MIN + 10;
		const columns = fileColumns(count);
		const picked = [count - 1, 7, 3];
		const pick = (folder: string, cols: ListingColumns): FirstRows => {
			const all = expandListingColumns(folder, cols);
			return { entries: picked.map((i) => all[i]), indexes: picked };
		};
		const load = async (panes: HostPane[], ahead = false) => {
			const core = fakeCore(({ path }) => {
				const { entries: _, ...rest } = listing(path, []);
				return packListing(rest as Record<string, unknown>, columns) as never;
			});
			const host = new DirectoryRuntimeHost(core.bridge);
			if (ahead) {
				// Answered before any pane comes: kept for the pane's pick.
				host.prefetch('/t');
				await settle();
				expect(host.getBucket('/t')!.files).toEqual([]);
			}
			for (const p of panes.slice(1)) host.bindPane(p, '/t', 'tab1');
			await host.loadForPane(panes[0], '/t', 'tab1');
			expect(core.count('open_directory_cmd')).toBe(1);
			return host.getBucket('/t')!;
		};

		for (const ahead of [false, true]) {
			const p = Object.assign(pane('p1'), { firstRowsOf: pick });
			const bucket = await load([p], ahead);
			const [first, ...later] = p.seen.map((s) => s.files).filter((files) => files.length > 0);
			expect(names(first)).toEqual(['f5009', 'f7', 'f3']);
			expect(isFirstRowsOnly(first)).toBe(true);
			// The load ended with the whole listing, which holds the first rows' objects where they are listed.
			expect(bucket.files).toHaveLength(count);
			expect(later.at(-1)).toBe(bucket.files);
			expect(firstRowsBefore(bucket.files)).toBe(first);
			picked.forEach((i, k) => expect(bucket.files[i]).toBe(first[k]));
			expect(bucket.files[4]).toMatchObject({ name: 'f4', path: '/t/f4', is_file: true });
		}

		// Two panes that would show other first rows get the whole listing at once.
		const other = Object.assign(pane('p2'), { firstRowsOf: (f: string, c: ListingColumns) => ({ ...pick(f, c), indexes: [1, 2, 3] }) });
		const q = Object.assign(pane('p3'), { firstRowsOf: pick });
		await load([q, other]);
		expect(q.seen.filter((s) => s.files.length > 0).every((s) => s.files.length === count)).toBe(true);
	});

	it('draws a Workspace Folder\'s first rows by the core\'s places of the property the view is led by, before its values arrive', async () => {
		const count = FIRST_ROWS_MIN + 2;
		const columns = fileColumns(count);
		const ranks = Array.from({ length: count }, (_, i) => count - i);
		type Case = { name: string; property: string | null; orders: boolean; reply: string | null; early: boolean };
		const cases: Case[] = [
			{ name: 'places given for the view\'s property', property: 'cost', orders: true, reply: 'cost', early: true },
			{ name: 'no places in the reply (a kind the core does not order)', property: 'cost', orders: true, reply: null, early: false },
			{ name: 'places of another property', property: 'cost', orders: true, reply: 'other', early: false },
			{ name: 'a view that cannot be drawn by them (a filter)', property: 'cost', orders: false, reply: 'cost', early: false },
			{ name: 'a view led by no property: the open as old callers ask it', property: null, orders: true, reply: null, early: false }
		];
		for (const c of cases) {
			const core = fakeCore(({ path }) => {
				const { entries: _, ...rest } = listing(path, []);
				const members = c.reply ? { ...rest, sortRanks: { property: c.reply, ranks } } : rest;
				return packListing(members as Record<string, unknown>, columns) as never;
			});
			const host = new DirectoryRuntimeHost(core.bridge);
			let valuesIn!: () => void;
			const values = new Promise<void>((r) => (valuesIn = r));
			const given: unknown[] = [];
			const p = Object.assign(pane('p1'), {
				workspaceRoot: () => '/t',
				arrangedValues: () => values,
				listingOrderProperty: () => c.property,
				ordersByRanks: (property: string) => c.orders && property === c.property,
				firstRowsOf: (folder: string, cols: ListingColumns, ranked?: unknown) => {
					given.push(ranked);
					const all = expandListingColumns(folder, cols);
					return { entries: [all[count - 1]], indexes: [count - 1] };
				}
			});
			const loading = host.loadForPane(p, '/t', 'tab1');
			await settle();
			await settle();
			const args = core.calls.find((call) => call.name === 'open_directory_cmd')!.args;
			expect(args, c.name).toEqual(c.property ? { path: '/t', activeWorkspaceRoot: '/t', force: false, sortByProperty: c.property } : { path: '/t', activeWorkspaceRoot: '/t', force: false });
			expect(p.seen.some((s) => s.files.length > 0), c.name).toBe(c.early);
			if (c.early) expect(given[0], c.name).toEqual({ property: 'cost', ranks });
			valuesIn();
			await loading;
			expect(host.getBucket('/t')!.files, c.name).toHaveLength(count);
			// The places are no part of the listing's entries.
			expect(host.getBucket('/t')!.files[0], c.name).not.toHaveProperty('sortRanks');
		}
	});

	it('after its own move has the moved rows change folders at once, and reads again only a folder no change came for', async () => {
		vi.useFakeTimers();
		try {
			const disk: Record<string, string[]> = { '/s': ['a', 'b', 'c'], '/d': [] };
			const core = fakeCore(({ path }) => listing(path, disk[path]));
			const host = new DirectoryRuntimeHost(core.bridge);
			const [left, right] = [pane('p1', '/s'), pane('p2', '/d')];
			await host.loadForPane(left, '/s', 'tab1');
			await host.loadForPane(right, '/d', 'tab2');
			disk['/s'] = ['c'];
			disk['/d'] = ['a', 'b'];
			const moved = ['/s/a', '/s/b'];
			host.followOperation('/s', moved);
			host.followOperation('/d', moved, [entry('a', { path: '/d/a' }), entry('b', { path: '/d/b' })]);
			expect(names(host.getBucket('/s')!.files)).toEqual(['c']);
			expect(names(left.seen.at(-1)!.files)).toEqual(['c']);
			expect(names(right.seen.at(-1)!.files)).toEqual(['a', 'b']);
			// An entry a change already listed under its new path stays as the change gave it.
			const listedA = host.getBucket('/d')!.files[0];
			host.followOperation('/d', [], [entry('a', { path: '/d/a' })]);
			expect(host.getBucket('/d')!.files[0]).toBe(listedA);
			expect(core.count('open_directory_cmd')).toBe(2);
			core.emit(listing('/d', ['a', 'b'], 2));
			expect(names(host.getBucket('/d')!.files)).toEqual(['a', 'b']);
			await vi.advanceTimersByTimeAsync(OPERATION_CHANGE_WAIT_MS);
			expect(core.calls.filter((c) => c.name === 'open_directory_cmd').map((c) => [c.args.path, c.args.force])).toEqual([
				['/s', false],
				['/d', false],
				['/s', true]
			]);
			expect(names(host.getBucket('/s')!.files)).toEqual(['c']);
			host.destroy();
		} finally {
			vi.useRealTimers();
		}
	});

	it('holds the changes of the folders its own move changes until the move is followed, and keeps its listing when the change lists what it put in', async () => {
		vi.useFakeTimers();
		try {
			const columnsOf = (names: string[]): ListingColumns => ({
				count: names.length,
				names: names.join('/'),
				flags: names.map(() => 1),
				size: names.map(() => 3),
				created: names.map(() => null),
				modified: names.map(() => 1000),
				paths: [],
				symlinkTargets: [],
				exif: []
			});
			const disk: Record<string, string[]> = { '/s': ['a', 'b', 'c'], '/d': ['x'] };
			let version = 0;
			const reply = (path: string, names: string[]) =>
				({ path, entryColumns: columnsOf(names), revision: { filesystemGeneration: 1 }, folderUnavailable: false, listingVersion: ++version }) as never;
			const core = fakeCore(({ path }) => reply(path, disk[path]));
			let onFrame: ((f: HostEventFrame<unknown>) => void) | null = null;
			const bridge = { ...core.bridge, listenFrames: (async (_e: string, h: typeof onFrame) => ((onFrame = h), () => {})) as never };
			const host = new DirectoryRuntimeHost(bridge);
			const [left, right] = [pane('p1', '/s'), pane('p2', '/d')];
			await host.loadForPane(left, '/s', 'tab1');
			await host.loadForPane(right, '/d', 'tab2');
			const changed = (path: string, names: string[]): HostEventFrame<unknown> => {
				const payload = reply(path, names);
				return { leadingString: (key) => (key === 'path' ? path : undefined), payload: () => payload };
			};

			const release = [host.holdChanges('/s'), host.holdChanges('/d')];
			// The core's changes come before the move's answer.
			onFrame!(changed('/s', ['c']));
			onFrame!(changed('/d', ['x', 'a', 'b']));
			await vi.advanceTimersByTimeAsync(CHANGE_APPLY_INTERVAL_MS);
			expect(names(host.getBucket('/d')!.files)).toEqual(['x']);
			const moved = ['/s/a', '/s/b'];
			host.followOperation('/s', moved);
			host.followOperation('/d', moved, expandListingColumns('/d', columnsOf(['a', 'b'])));
			const followed = host.getBucket('/d')!.files;
			expect(names(followed)).toEqual(['x', 'a', 'b']);
			release.forEach((r) => r());
			release[0]();
			await vi.advanceTimersByTimeAsync(0);
			expect(host.getBucket('/d')!.files).toBe(followed);
			expect(names(host.getBucket('/s')!.files)).toEqual(['c']);
			// The changes count as the folders' answers: neither is read again.
			await vi.advanceTimersByTimeAsync(OPERATION_CHANGE_WAIT_MS);
			expect(core.count('open_directory_cmd')).toBe(2);

			// A long operation holds the changes for a while, not to its end: a copy's files come in as made.
			const long = host.holdChanges('/d');
			onFrame!(changed('/d', ['x', 'a', 'b', 'y']));
			await vi.advanceTimersByTimeAsync(CHANGE_APPLY_INTERVAL_MS);
			expect(names(host.getBucket('/d')!.files)).toEqual(['x', 'a', 'b']);
			await vi.advanceTimersByTimeAsync(OPERATION_CHANGE_WAIT_MS);
			expect(names(host.getBucket('/d')!.files)).toEqual(['x', 'a', 'b', 'y']);
			long();
			host.destroy();
		} finally {
			vi.useRealTimers();
		}
	});

	it('parses only the newest change of a held folder per interval and never one for a folder it does not hold', async () => {
		vi.useFakeTimers();
		try {
			const core = fakeCore(({ path }) => listing(path, ['a']));
			let onFrame: ((f: HostEventFrame<unknown>) => void) | null = null;
			const parsed: string[] = [];
			const frame = (path: string, names: string[], generation: number): HostEventFrame<unknown> => ({
				leadingString: (key) => (key === 'path' ? path : undefined),
				payload: () => {
					parsed.push(`${path}@${generation}`);
					return listing(path, names, generation);
				}
			});
			const bridge = { ...core.bridge, listenFrames: (async (_e: string, h: typeof onFrame) => ((onFrame = h), () => {})) as never };
			const host = new DirectoryRuntimeHost(bridge);
			const p = pane('p1');
			await host.loadForPane(p, '/t', 'tab1');
			const names = () => host.getBucket('/t')!.files.map((f) => f.name);

			onFrame!(frame('/elsewhere', ['x'], 2));
			onFrame!(frame('/t', ['a', 'b'], 2));
			await vi.advanceTimersByTimeAsync(0);
			expect(names()).toEqual(['a', 'b']);
			for (let g = 3; g <= 7; g++) onFrame!(frame('/t', ['a', 'b', `c${g}`], g));
			await vi.advanceTimersByTimeAsync(CHANGE_APPLY_INTERVAL_MS - 10);
			expect(names()).toEqual(['a', 'b']);
			await vi.advanceTimersByTimeAsync(10);
			expect(names()).toEqual(['a', 'b', 'c7']);
			expect(parsed).toEqual(['/t@2', '/t@7']);
			host.destroy();
		} finally {
			vi.useRealTimers();
		}
	});
	it('applies the differences it is sent in order, and reads the folder again, once, after one that follows a listing it never had', async () => {
		vi.useFakeTimers();
		try {
			const columnsOf = (names: string[]): ListingColumns => ({
				count: names.length,
				names: names.join('/'),
				flags: names.map(() => 1),
				size: names.map(() => 0),
				created: names.map(() => null),
				modified: names.map(() => null),
				paths: [],
				symlinkTargets: [],
				exif: []
			});
			const reply = (names: string[], version: number) =>
				({ path: '/t', entryColumns: columnsOf(names), revision: { filesystemGeneration: version }, folderUnavailable: false, listingVersion: version }) as never;
			const held = heldReplies();
			let opens = 0;
			const core = fakeCore((args) => (++opens === 1 ? reply(['a', 'b'], 10) : held.answer(args)));
			let onFrame: ((f: HostEventFrame<unknown>) => void) | null = null;
			const frame = (since: number, version: number, removed: string[], added: string[]): HostEventFrame<unknown> => {
				const payload: ColumnsChangePayload = {
					path: '/t',
					revision: { filesystemGeneration: version },
					folderUnavailable: false,
					listingVersion: version,
					changesSince: since,
					removedPaths: removed.map((n) => `/t/${n}`),
					entryColumns: columnsOf(added)
				};
				return { leadingString: (key) => (key === 'path' ? '/t' : undefined), payload: () => payload };
			};
			const bridge = { ...core.bridge, listenFrames: (async (_e: string, h: typeof onFrame) => ((onFrame = h), () => {})) as never };
			const host = new DirectoryRuntimeHost(bridge);
			const p = pane('p1');
			await host.loadForPane(p, '/t', 'tab1');
			const bucket = host.getBucket('/t')!;
			const b = bucket.files[1];

			onFrame!(frame(10, 11, [], ['c']));
			onFrame!(frame(11, 12, ['a'], []));
			await vi.advanceTimersByTimeAsync(0);
			expect(names(bucket.files)).toEqual(['b', 'c']);
			expect(bucket.files[0]).toBe(b);
			expect(p.seen.at(-1)!.files).toBe(bucket.files);

			// A change after a listing this window never had: the folder is opened again, and the
			// changes that come meanwhile wait for its reply instead of opening it once more.
			onFrame!(frame(20, 21, [], ['z']));
			await vi.advanceTimersByTimeAsync(CHANGE_APPLY_INTERVAL_MS);
			expect(core.count('open_directory_cmd')).toBe(2);
			expect(core.calls.at(-1)!.args).toMatchObject({ path: '/t', force: false });
			onFrame!(frame(21, 22, [], ['w']));
			await vi.advanceTimersByTimeAsync(CHANGE_APPLY_INTERVAL_MS * 2);
			expect(names(bucket.files)).toEqual(['b', 'c']);
			held.waiting.shift()!.reply(reply(['b', 'c', 'z'], 21));
			await vi.advanceTimersByTimeAsync(CHANGE_APPLY_INTERVAL_MS);
			expect(names(bucket.files)).toEqual(['b', 'c', 'z', 'w']);
			expect(bucket.listingVersion).toBe(22);
			expect(core.count('open_directory_cmd')).toBe(2);
			host.destroy();
		} finally {
			vi.useRealTimers();
		}
	});

	describe('a folder asked for before its pane exists', () => {
		it.each([
			['the reply comes before the pane', true],
			['the pane comes before the reply', false]
		])('is opened once and shown by the pane that comes to it: %s', async (_case, replyFirst) => {
			const held = heldReplies();
			const core = fakeCore(held.answer);
			const host = new DirectoryRuntimeHost(core.bridge);
			host.prefetch('/t');
			await settle();
			expect(core.count('open_directory_cmd')).toBe(1);
			const p = pane('p1');
			if (replyFirst) {
				held.waiting.shift()!.reply(listing('/t', ['a', 'b']));
				await settle();
			}
			const load = host.loadForPane(p, '/t', 'tab1');
			if (!replyFirst) {
				await settle();
				held.waiting.shift()!.reply(listing('/t', ['a', 'b']));
			}
			await load;
			expect(core.count('open_directory_cmd')).toBe(1);
			expect(names(p.seen.at(-1)!.files)).toEqual(['a', 'b']);
			// Its one open is given back once, when the pane leaves.
			host.unbindPane(p);
			expect(core.count('release_directory_cmd')).toBe(1);
		});

		// Its saved views and Workspace decide the order the pane shows: a Workspace Folder's load
		// opens it again, with its Workspace, and no row of the early reply is shown before.
		it.each([
			['a plain folder', null, 1],
			['a Workspace Folder', '/t', 2]
		])('waits for the load its reply comes during: %s', async (_case, root, opens) => {
			const held = heldReplies();
			const core = fakeCore(held.answer);
			const host = new DirectoryRuntimeHost(core.bridge);
			host.prefetch('/t');
			await settle();
			const { p, checked } = paneWithHeldCheck(root);
			const load = host.loadForPane(p, '/t', 'tab1');
			await settle();
			held.waiting.shift()!.reply(listing('/t', ['early']));
			await settle();
			expect(p.seen.filter((s) => s.files.length > 0)).toEqual([]);
			checked();
			await settle();
			if (opens === 2) held.waiting.shift()!.reply(listing('/t', ['own']));
			await load;
			expect(core.count('open_directory_cmd')).toBe(opens);
			const shown = new Set(p.seen.filter((s) => s.files.length > 0).map((s) => names(s.files).join()));
			expect([...shown]).toEqual([opens === 2 ? 'own' : 'early']);
		});

		// What waits for the first rows (the dock panels) must not take the page while a Workspace
		// Folder's check runs with no folder read in flight.
		it.each([
			['a plain folder, its load asked before the early reply', null, false],
			['a Workspace Folder, its load asked before the early reply', '/t', false],
			['a Workspace Folder, its early reply shown before its load', '/t', true]
		])('holds the page for its load from the start to its first rows: %s', async (_case, root, replyFirst) => {
			const held = heldReplies();
			const core = fakeCore(held.answer);
			const host = new DirectoryRuntimeHost(core.bridge);
			host.prefetch('/t');
			await settle();
			const early = held.waiting.shift()!;
			if (replyFirst) {
				early.reply(listing('/t', ['early']));
				await vi.waitFor(() => expect(host.getBucket('/t')!.loaded).toBe(true));
				await whenNoForegroundLoad();
			}
			const { p, checked } = paneWithHeldCheck(root);
			const load = host.loadForPane(p, '/t', 'tab1');
			let free = false;
			void whenNoForegroundLoad().then(() => (free = true));
			if (!replyFirst) early.reply(listing('/t', ['early']));
			for (let i = 0; i < 4; i++) await settle();
			expect(free).toBe(false);
			checked();
			await settle();
			if (root !== null && !replyFirst) held.waiting.shift()!.reply(listing('/t', ['own']));
			await load;
			await vi.waitFor(() => expect(free).toBe(true));
			expect(p.seen.some((s) => s.files.length > 0)).toBe(true);
		});

		// Start-up knows a Workspace Folder's saved views before its pane has bound the Workspace.
		/** A pane led by `lead` whose Workspace check ends, binding /t, when `checked` is called. */
		const paneBoundLater = (lead: string | null) => {
			let bound: string | null = null;
			const gate = { checked: () => {} };
			const p = Object.assign(pane('p1'), {
				checkWorkspace: () => new Promise<void>((done) => (gate.checked = () => ((bound = '/t'), done()))),
				workspaceRoot: () => bound,
				listingOrderProperty: () => lead,
				ordersByRanks: () => true
			});
			return { p, checked: () => gate.checked() };
		};

		it.each([
			['led by the property it was opened ahead by', 'cost', 'cost', 2, 'cost'],
			['led by no property, opened ahead by none', null, null, 2, 'rooted'],
			['led by another property than it was opened ahead by', 'cost', 'other', 3, 'other']
		])('has its load take the open asked ahead with its Workspace, when it asks the same: %s', async (_case, ahead, lead, opens, shown) => {
			const core = fakeCore((args) => {
				const { sortByProperty, activeWorkspaceRoot } = args as { sortByProperty?: string; activeWorkspaceRoot?: string | null };
				return listing('/t', [sortByProperty ?? (activeWorkspaceRoot ? 'rooted' : 'early')]);
			});
			const host = new DirectoryRuntimeHost(core.bridge);
			host.prefetch('/t');
			const { p, checked } = paneBoundLater(lead);
			const load = host.loadForPane(p, '/t', 'tab1');
			await settle();
			host.openAhead('/t', '/t', ahead);
			await settle();
			checked();
			await load;
			expect(core.calls.filter((c) => c.name === 'open_directory_cmd').map((c) => c.args.sortByProperty ?? c.args.activeWorkspaceRoot ?? 'early')).toEqual(
				['early', ahead ?? '/t', lead ?? '/t'].slice(0, opens)
			);
			expect(names(host.getBucket('/t')!.files)).toEqual([shown]);
			// Each open is given back once, when the pane leaves.
			host.unbindPane(p);
			expect(core.count('release_directory_cmd')).toBe(opens);
		});

		// The page's early start asks the listing placed by the view the pane restores, as the core picks it.
		it.each([
			['placed by the property the load is led by', 'cost', 'cost', false],
			['placed by none, its load led by none', null, null, false],
			['placed by another property than its load is led by', 'other', 'cost', true],
			['placed by none, its load led by a property', null, 'cost', true]
		])('has its load take the open placed by the view the pane restores, when it is %s', async (_case, placed, lead, again) => {
			const count = 3;
			const core = fakeCore((args) => {
				const { entries: _, ...rest } = listing('/t', []);
				const by = (args as { sortByProperty?: string; restoredView?: string }).sortByProperty ?? ('restoredView' in args ? placed : null);
				const members = by ? { ...rest, sortRanks: { property: by, ranks: [2, 1, 0] } } : rest;
				return packListing(members as Record<string, unknown>, fileColumns(count)) as never;
			});
			const host = new DirectoryRuntimeHost(core.bridge);
			host.prefetch('/t');
			const { p, checked } = paneBoundLater(lead);
			const load = host.loadForPane(p, '/t', 'tab1');
			await settle();
			const placedRows = host.openAhead('/t', '/t', lead, 'v2');
			await settle();
			checked();
			await load;
			// It tells whether the listing it took came placed by the load's lead.
			expect(await placedRows).toBe(lead !== null);
			const opens = core.calls.filter((c) => c.name === 'open_directory_cmd').map((c) => c.args);
			const rooted = { path: '/t', activeWorkspaceRoot: '/t', force: false };
			expect(opens).toEqual([
				{ path: '/t', activeWorkspaceRoot: null, force: false },
				{ ...rooted, restoredView: 'v2' },
				...(again ? [{ ...rooted, sortByProperty: lead }] : [])
			]);
			expect(host.getBucket('/t')!.files).toHaveLength(count);
			host.unbindPane(p);
			expect(core.count('release_directory_cmd')).toBe(opens.length);
		});

		it('has the pane that comes to it check its Workspace, once', async () => {
			const core = fakeCore(({ path }) => listing(path, ['a']));
			const host = new DirectoryRuntimeHost(core.bridge);
			host.prefetch('/t');
			await settle();
			const checked: string[] = [];
			const p = { ...pane('p1'), checkWorkspace: async (path: string) => void checked.push(path) };
			await host.loadForPane(p, '/t', 'tab1');
			await host.loadForPane(p, '/t', 'tab1');
			expect(checked).toEqual(['/t']);
			expect(core.count('open_directory_cmd')).toBe(1);
		});

		it('keeps a change that comes between its reply and its pane', async () => {
			const core = fakeCore(({ path }) => listing(path, ['a']));
			const host = new DirectoryRuntimeHost(core.bridge);
			host.prefetch('/t');
			await settle();
			core.emit(listing('/t', ['a', 'new'], 2));
			const p = pane('p1');
			await host.loadForPane(p, '/t', 'tab1');
			expect(names(p.seen.at(-1)!.files)).toEqual(['a', 'new']);
			expect(core.count('open_directory_cmd')).toBe(1);
		});

		it('is let go when asked, its open given back once it answers', async () => {
			const held = heldReplies();
			const core = fakeCore(held.answer);
			const host = new DirectoryRuntimeHost(core.bridge);
			const letGo = host.prefetch('/f.txt');
			await settle();
			letGo();
			expect(host.getBucket('/f.txt')).toBeUndefined();
			held.waiting.shift()!.reply({ ...listing('/f.txt', []), folderUnavailable: true });
			await settle();
			expect(core.calls.filter((c) => c.name === 'release_directory_cmd').map((c) => c.args.path)).toEqual(['/f.txt']);
			expect(host.getBucket('/f.txt')).toBeUndefined();
		});

		it('is let go when no pane comes to it, and a failed one leaves the pane its own load', async () => {
			vi.useFakeTimers();
			try {
				const core = fakeCore(({ path }) => (path === '/bad' ? Promise.reject(new Error('gone')) : listing(path, ['a'])));
				const host = new DirectoryRuntimeHost(core.bridge);
				host.prefetch('/t');
				host.prefetch('/bad');
				await vi.advanceTimersByTimeAsync(0);
				const p = pane('p1', '/bad');
				const load = host.loadForPane(p, '/bad', 'tab1');
				await vi.advanceTimersByTimeAsync(0);
				await load;
				expect(core.calls.filter((c) => c.name === 'open_directory_cmd').map((c) => c.args.path)).toEqual(['/t', '/bad', '/bad']);
				expect(core.toasts).toEqual(['Could not refresh folder: gone']);
				await vi.advanceTimersByTimeAsync(PREFETCH_CLAIM_MS);
				expect(core.calls.filter((c) => c.name === 'release_directory_cmd').map((c) => c.args.path)).toEqual(['/t']);
				expect(host.getBucket('/t')).toBeUndefined();
			} finally {
				vi.useRealTimers();
			}
		});
	});
});
