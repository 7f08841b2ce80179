// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { FolderReadAhead, READ_AHEAD_MS, restoredSnapshotWhen } from './folder-read-ahead';

function core() {
	const calls: string[] = [];
	let n = 0;
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		calls.push(`${name} ${JSON.stringify(args)}`);
		if (name === 'get_scope_saved_views_cmd' && args?.scopePath === '/bad') throw 'database is locked';
		return `${name}#${++n}`;
	}) as never;
	return { invoke, calls };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe('FolderReadAhead', () => {
	it("gives a folder's first navigation the answers read ahead, each once, and asks again after", async () => {
		const { invoke, calls } = core();
		const ahead = new FolderReadAhead(invoke);
		ahead.start('/d');
		expect(calls).toEqual([
			'is_workspace_cmd {"path":"/d"}',
			'inspect_portable_workspace_cmd {"path":"/d"}',
			'get_scope_saved_views_cmd {"scopePath":"/d"}',
			'get_directory_column_layout_cmd {"directoryPath":"/d"}'
		]);
		expect(await ahead.invoke('get_scope_saved_views_cmd', { scopePath: '/d' })).toBe('get_scope_saved_views_cmd#3');
		expect(await ahead.invoke('get_scope_saved_views_cmd', { scopePath: '/d' })).toBe('get_scope_saved_views_cmd#5');
		// Another folder's read and other commands go to the core.
		expect(await ahead.invoke('get_directory_column_layout_cmd', { directoryPath: '/e' })).toBe('get_directory_column_layout_cmd#6');
		expect(calls).toHaveLength(6);
	});

	it('hands a failed read to the call that takes it, and drops what is let go or left too long', async () => {
		vi.useFakeTimers();
		try {
			const { invoke, calls } = core();
			const ahead = new FolderReadAhead(invoke);
			ahead.start('/bad');
			await expect(ahead.invoke('get_scope_saved_views_cmd', { scopePath: '/bad' })).rejects.toBe('database is locked');
			const drop = ahead.start('/f.txt');
			drop();
			await ahead.invoke('is_workspace_cmd', { path: '/f.txt' });
			ahead.start('/late');
			await vi.advanceTimersByTimeAsync(READ_AHEAD_MS);
			await ahead.invoke('is_workspace_cmd', { path: '/late' });
			expect(calls.filter((c) => c.startsWith('is_workspace_cmd'))).toEqual([
				'is_workspace_cmd {"path":"/bad"}',
				'is_workspace_cmd {"path":"/f.txt"}',
				'is_workspace_cmd {"path":"/f.txt"}',
				'is_workspace_cmd {"path":"/late"}',
				'is_workspace_cmd {"path":"/late"}'
			]);
		} finally {
			vi.useRealTimers();
		}
	});

	it.each([
		// A Workspace Folder with no bundle: its check's reads follow its answer, for the check alone.
		['an unbundled Workspace Folder', true, false, ['get_saved_views_cmd', 'get_workspace_id_cmd']],
		// A bundle is bound before anything of it is read.
		['a bundled Workspace Folder', true, true, []],
		['a plain folder', false, false, []]
	])('reads ahead what the Workspace check of %s asks next', async (_, isWorkspace, bundled, chained) => {
		const calls: string[] = [];
		const answers: Record<string, unknown> = {
			is_workspace_cmd: isWorkspace,
			inspect_portable_workspace_cmd: { hasPortableBundle: bundled },
			get_saved_views_cmd: ['v1'],
			get_workspace_id_cmd: 'w1'
		};
		const invoke = (async (name: string) => {
			calls.push(name);
			return answers[name] ?? null;
		}) as never;
		const ahead = new FolderReadAhead(invoke);
		ahead.start('/ws');
		await new Promise((r) => setTimeout(r, 0));
		const first = ['is_workspace_cmd', 'inspect_portable_workspace_cmd', 'get_scope_saved_views_cmd', 'get_directory_column_layout_cmd'];
		expect(calls).toEqual([...first, ...chained]);
		// Any other call asks anew (a view read after a save sees the save); the check takes each once.
		for (const name of ['inspect_portable_workspace_cmd', ...chained]) {
			calls.length = 0;
			await ahead.invoke(name, { path: '/ws' });
			expect(calls).toEqual([name]);
			calls.length = 0;
			expect(await ahead.take(name, { path: '/ws' })).toEqual(answers[name]);
			await ahead.take(name, { path: '/ws' });
			expect(calls).toEqual([name]);
		}
	});

	it.each([
		['the check, then the binding', ['check', 'binding']],
		['the binding, then the check', ['binding', 'check']]
	] as const)("gives an unbundled Workspace Folder's views to %s, each once, until a write", async (_, order) => {
		const calls: string[] = [];
		const answers: Record<string, unknown> = { is_workspace_cmd: true, inspect_portable_workspace_cmd: { hasPortableBundle: false }, get_saved_views_cmd: [{ id: 'v1' }] };
		const invoke = (async (name: string) => {
			calls.push(name);
			return structuredClone(answers[name] ?? null);
		}) as never;
		const ahead = new FolderReadAhead(invoke);
		ahead.start('/ws');
		// The binding asks before the checks have answered: it waits for the views they read.
		const taken = order.map((taker) => (taker === 'binding' ? ahead.takeRootViews('/ws') : tick().then(() => ahead.take('get_saved_views_cmd', { path: '/ws' }))));
		// The views the check took stay for it alone.
		await Promise.all(taken);
		expect(await ahead.invoke('get_saved_views_cmd', { path: '/ws' })).toEqual([{ id: 'v1' }]);
		calls.splice(calls.lastIndexOf('get_saved_views_cmd'), 1);
		const [first, second] = await Promise.all(taken);
		expect([first, second]).toEqual([[{ id: 'v1' }], [{ id: 'v1' }]]);
		// Each its own copy: one taker's changes never reach the other.
		expect(first).not.toBe(second);
		expect(calls.filter((c) => c === 'get_saved_views_cmd')).toHaveLength(1);
		expect(ahead.takeRootViews('/ws')).toBeUndefined();
		// A write drops what is held: the binding reads anew.
		ahead.start('/ws2');
		await tick();
		ahead.written();
		calls.length = 0;
		expect(await ahead.takeRootViews('/ws2')).toEqual([{ id: 'v1' }]);
		expect(calls).toEqual(['get_saved_views_cmd']);
	});

	it.each([
		['a bundled Workspace Folder', true, { hasPortableBundle: true }],
		['a plain folder', false, null]
	])('has the binding of %s ask for the views itself', async (_, isWorkspace, inspected) => {
		const calls: string[] = [];
		const answers: Record<string, unknown> = { is_workspace_cmd: isWorkspace, inspect_portable_workspace_cmd: inspected, get_saved_views_cmd: ['v'] };
		const ahead = new FolderReadAhead((async (name: string) => (calls.push(name), answers[name] ?? null)) as never);
		ahead.start('/ws');
		expect(await ahead.takeRootViews('/ws')).toEqual(['v']);
		expect(calls.filter((c) => c === 'get_saved_views_cmd')).toHaveLength(1);
		expect(ahead.takeRootViews('/other')).toBeUndefined();
	});

	it('reads nothing more for a folder let go before its check answers', async () => {
		const calls: string[] = [];
		let answer!: (yes: boolean) => void;
		const invoke = ((name: string) => {
			calls.push(name);
			return name === 'is_workspace_cmd' ? new Promise((r) => (answer = r)) : Promise.resolve(null);
		}) as never;
		const ahead = new FolderReadAhead(invoke);
		ahead.start('/ws')();
		answer(true);
		await new Promise((r) => setTimeout(r, 0));
		expect(calls).toEqual(['is_workspace_cmd', 'inspect_portable_workspace_cmd', 'get_scope_saved_views_cmd', 'get_directory_column_layout_cmd']);
	});
});

describe('FolderReadAhead: the open snapshot of the view a Workspace Folder restores', () => {
	function workspaceCore(views: unknown[] = [{ id: 'v1' }]) {
		const calls: string[] = [];
		const invoke = (async (name: string, args?: Record<string, unknown>) => {
			calls.push(name === 'get_workspace_open_snapshot_cmd' ? `${name} ${JSON.stringify(args)}` : name);
			if (name === 'is_workspace_cmd') return true;
			if (name === 'inspect_portable_workspace_cmd') return { hasPortableBundle: false };
			if (name === 'get_saved_views_cmd') return views;
			return name === 'get_workspace_open_snapshot_cmd' ? { asked: args?.valuesOf } : null;
		}) as never;
		return { invoke, snapshots: () => calls.filter((c) => c.startsWith('get_workspace_open_snapshot_cmd')) };
	}

	it('tells the views read before their snapshot is asked, and nothing for a folder let go first', async () => {
		const { invoke, snapshots } = workspaceCore();
		const ahead = new FolderReadAhead(invoke);
		const told: unknown[] = [];
		ahead.start('/ws', () => ['p1'], (views) => void told.push([views, snapshots().length]));
		await tick();
		expect(told).toEqual([[[{ id: 'v1' }], 0]]);
		ahead.start('/gone', undefined, (views) => void told.push(views))();
		await tick();
		expect(told).toHaveLength(1);
	});

	it.each([
		['a view arranged by properties', ['p1', 'p2'], ['p1', 'p2'], true],
		['a view arranged by a file field', [], [], false]
	])('asks for it once the views are in, for %s, and hands it to a check needing no more', async (_, values, wanted, asked) => {
		const { invoke, snapshots } = workspaceCore();
		const ahead = new FolderReadAhead(invoke);
		const rule = vi.fn(() => values);
		ahead.start('/ws', rule);
		await tick();
		// The rule reads the views the check will read.
		expect(rule).toHaveBeenCalledWith([{ id: 'v1' }]);
		expect(snapshots()).toEqual(asked ? [`get_workspace_open_snapshot_cmd {"selector":{"path":"/ws"},"valuesOf":["p1","p2"]}`] : []);
		const taken = ahead.takeSnapshot('/ws', wanted.slice(0, 1));
		if (asked) expect(await taken).toEqual({ asked: ['p1', 'p2'] });
		else expect(taken).toBeUndefined();
		// Once: a later open of the folder reads its own.
		expect(ahead.takeSnapshot('/ws', [])).toBeUndefined();
	});

	// The pane may say to ask it later (once the first rows are drawn): nothing is asked before.
	it.each([
		['a view arranged by a property, once that settles', ['p1'], 'resolve'],
		['a view arranged by a property, when that fails', ['p1'], 'reject'],
		['a view arranged by no property (its catalog), once that settles', [], 'resolve']
	])('asks for it for %s', async (_, values, settles) => {
		const { invoke, snapshots } = workspaceCore();
		const ahead = new FolderReadAhead(invoke);
		let settle!: () => void;
		const when = new Promise<void>((resolve, reject) => (settle = settles === 'resolve' ? resolve : () => reject(new Error('no'))));
		ahead.start('/ws', () => values, () => when);
		await tick();
		expect(snapshots()).toEqual([]);
		const taken = ahead.takeSnapshot('/ws', values);
		settle();
		await tick();
		expect(snapshots()).toEqual([`get_workspace_open_snapshot_cmd {"selector":{"path":"/ws"},"valuesOf":${JSON.stringify(values)}}`]);
		expect(await taken).toEqual({ asked: values });
	});

	it('gives none to a check needing a value it lacks, to another folder, or after the folder is let go', async () => {
		const { invoke, snapshots } = workspaceCore();
		const ahead = new FolderReadAhead(invoke);
		ahead.start('/ws', () => ['p1']);
		await tick();
		expect(ahead.takeSnapshot('/other', ['p1'])).toBeUndefined();
		expect(ahead.takeSnapshot('/ws', ['p1', 'p3'])).toBeUndefined();
		expect(ahead.takeSnapshot('/ws', ['p1'])).toBeUndefined();
		ahead.start('/late', () => ['p1'])();
		await tick();
		expect(snapshots()).toHaveLength(1);
	});

	it('asks for none once the check has asked for its own first', async () => {
		let views!: (list: unknown[]) => void;
		const calls: string[] = [];
		const invoke = ((name: string) => {
			calls.push(name);
			if (name === 'get_saved_views_cmd') return new Promise((r) => (views = r));
			return Promise.resolve(name === 'is_workspace_cmd' ? true : name === 'inspect_portable_workspace_cmd' ? { hasPortableBundle: false } : null);
		}) as never;
		const ahead = new FolderReadAhead(invoke);
		ahead.start('/ws', () => ['p1']);
		await tick();
		expect(ahead.takeSnapshot('/ws', ['p1'])).toBeUndefined();
		views([{ id: 'v1' }]);
		await tick();
		expect(calls).not.toContain('get_workspace_open_snapshot_cmd');
	});
});

describe('restoredSnapshotWhen', () => {
	const needsValues = (keys: readonly string[]) => keys.some((k) => k.startsWith('prop_'));
	// What it answers: 'now' (none), 'drawn' (once the first rows are), after the listing answers.
	it.each([
		['a view sorted by name', ['name'], null, true, 'drawn'],
		['a view sorted by a property the listing placed', ['prop_a'], 'prop_a', true, 'drawn'],
		['a view sorted by a property the listing did not place', ['prop_a'], 'prop_a', false, 'now'],
		['a view sorted by a property the core cannot place', ['prop_f'], null, false, 'now'],
		['a view placed by its lead, then sorted by another property', ['prop_a', 'prop_b'], 'prop_a', true, 'now'],
		['a view placed by its lead and filtered by a property', ['prop_a', 'prop_c'], 'prop_a', true, 'now'],
		['a view sorted by name and grouped by a property', ['name', 'prop_g'], null, true, 'now']
	])('for %s', async (_, keys, placedBy, placedRows, expected) => {
		const drawn = vi.fn(() => Promise.resolve());
		const when = restoredSnapshotWhen(keys, placedBy, Promise.resolve(placedRows), drawn, needsValues);
		await when;
		const answered = when === undefined ? 'now' : drawn.mock.calls.length > 0 ? 'drawn' : 'now';
		expect(answered).toBe(expected);
	});
});
