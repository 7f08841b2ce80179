// The main page's early start (the inline script of app.html) and the bridge taking what it asked.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Bridge, settleEarlyStart } from './bridge';

const PACKED = 'application/vnd.quorex.listing-packed';
const html = readFileSync(path.resolve(import.meta.dirname, '../../app.html'), 'utf8');
const script = /<script id="quorex-early-start">([\s\S]*?)<\/script>/.exec(html)![1].replace(/\(window\);\s*$/, '(win);');

type Sent = { name: string; body: string; accept?: string; at: number };

class FakeSocket {
	static CONNECTING = 0;
	static OPEN = 1;
	static last: FakeSocket | null = null;
	readyState = 0;
	onopen: (() => void) | null = null;
	onmessage: ((msg: { data: unknown }) => void) | null = null;
	onclose: (() => void) | null = null;
	onerror: (() => void) | null = null;
	constructor(
		public url: string,
		public protocols?: string[]
	) {
		FakeSocket.last = this;
	}
	open() {
		this.readyState = 1;
		this.onopen?.();
	}
	deliver(event: string, payload: unknown) {
		this.onmessage?.({ data: JSON.stringify({ event, payload }) });
	}
	close() {
		this.readyState = 3;
	}
}

/** Runs the early start in a page at `pathname`, the core answering by command name. */
function runEarlyStart(pathname: string, answers: Record<string, (args: Record<string, unknown>) => unknown>, boot?: { label: string; secret: string }) {
	const sent: Sent[] = [];
	let clock = 0;
	const win = {
		location: { pathname, protocol: 'http:', host: '127.0.0.1:9' },
		__QUOREX__: boot,
		WebSocket: FakeSocket,
		fetch: vi.fn(async (url: string, init: RequestInit) => {
			const name = decodeURIComponent(url.slice('/ipc/'.length));
			const headers = init.headers as Record<string, string>;
			sent.push({ name, body: init.body as string, accept: headers.Accept, at: clock++ });
			// The listing comes in its packed form, which is no JSON; an answer for it is a null, not opened.
			if (name === 'open_directory_cmd' && answers.open_directory_cmd?.(JSON.parse(init.body as string)))
				return new Response('null', { headers: { 'Content-Type': 'application/json' } });
			if (name === 'open_directory_cmd') return new Response(new Uint8Array([0x51, 0x58, 0x4c, 0x50]), { headers: { 'Content-Type': 'application/octet-stream' } });
			const answer = answers[name]?.(JSON.parse(init.body as string));
			return new Response(JSON.stringify(answer ?? null), { headers: { 'Content-Type': 'application/json' } });
		})
	} as unknown as Window & { __quorexEarlyStart?: Window['__quorexEarlyStart'] };
	FakeSocket.last = null;
	answers = { run_startup_updates_cmd: () => ({ completedJobIds: [] }), ...answers };
	new Function('win', script)(win);
	return { win, sent, socket: FakeSocket.last as FakeSocket | null };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const snapshot = JSON.stringify({
	root: { kind: 'branch', first: { kind: 'group', id: 'g1', activeTabId: 't1' }, second: { kind: 'group', id: 'g2', activeTabId: 't2' } },
	activeGroupId: 'g2',
	tabs: [
		{ id: 't1', kind: 'explorer', pane: { path: '/left' } },
		{ id: 't2', kind: 'explorer', pane: { path: '/right' } }
	]
});

describe('the early start', () => {
	it.each([
		{
			case: 'the first folder handed over, past a file and a broken link',
			answers: {
				take_pending_os_open_cmd: () => ['/f/a.txt', '/f/gone', '/f/dir', '/f/later'],
				get_path_entry_cmd: (a: Record<string, unknown>) =>
					({ '/f/a.txt': { is_file: true }, '/f/gone': { is_dir: true, symlink_broken: true }, '/f/dir': { is_dir: true }, '/f/later': { is_dir: true } })[a.path as string]
			},
			// The first path is opened as a guess beside the lookups, then the folder they find.
			opened: ['/f/a.txt', '/f/dir']
		},
		{
			case: "the active Layout's active tab when nothing was handed over",
			answers: {
				take_pending_os_open_cmd: () => [],
				list_work_environment_catalog_cmd: () => ({ activeLayoutId: 'L2', layouts: [{ id: 'L1' }, { id: 'L2' }] }),
				get_layout_snapshot_cmd: (a: Record<string, unknown>) => (a.layoutId === 'L2' ? snapshot : null)
			},
			opened: ['/right']
		},
		{
			case: 'nothing on a fresh home, whose first Layout the start-up makes',
			answers: { take_pending_os_open_cmd: () => [], list_work_environment_catalog_cmd: () => ({ activeLayoutId: null, layouts: [] }) },
			opened: []
		},
		{
			case: 'only the guess when the first path is the folder',
			answers: { take_pending_os_open_cmd: () => ['/f/d', '/f/e'], get_path_entry_cmd: () => ({ is_dir: true }) },
			opened: ['/f/d']
		}
	])('opens $case, once the event socket is open', async ({ answers, opened }) => {
		const { sent, socket } = runEarlyStart('/', answers);
		await settle();
		expect(sent.some((s) => s.name === 'open_directory_cmd')).toBe(false);
		socket!.open();
		await settle();
		const opens = sent.filter((s) => s.name === 'open_directory_cmd');
		// Each with its Workspace too, which the core opens only at a folder bound to its Workspace data.
		expect(opens.map((s) => JSON.parse(s.body))).toEqual(
			opened.flatMap((path) => [
				{ path, activeWorkspaceRoot: null, force: false },
				{ path, activeWorkspaceRoot: path, force: false, restoredView: '', onlyIfWorkspace: true }
			])
		);
		for (const s of opens) expect(s.accept).toBe(PACKED);
	});

	// The same calls, with the same bodies, as the folder's start-up reads ahead (folder-read-ahead.ts):
	// its Workspace's reads ahead of the checks, which the core does only at a folder bound to its data.
	it('asks the checks, the saved views and the id of the folder once it is known, and its listing with its Workspace once the socket is open too', async () => {
		const { sent, socket } = runEarlyStart('/', {
			take_pending_os_open_cmd: () => [],
			list_work_environment_catalog_cmd: () => ({ activeLayoutId: 'L2', layouts: [{ id: 'L2' }] }),
			get_layout_snapshot_cmd: () => snapshot
		});
		await vi.waitFor(() => expect(sent.some((s) => s.name === 'get_workspace_id_cmd')).toBe(true));
		// Neither the reads nor the opens wait for the checks' answers, nor do the reads wait for the socket.
		const from = sent.findIndex((s) => s.name === 'is_workspace_cmd');
		const asked = sent.slice(from);
		expect(asked.map((s) => [s.name, JSON.parse(s.body)])).toEqual([
			['is_workspace_cmd', { path: '/right' }],
			['inspect_portable_workspace_cmd', { path: '/right' }],
			['get_saved_views_cmd', { path: '/right', onlyIfWorkspace: true }],
			['get_workspace_id_cmd', { path: '/right', onlyIfWorkspace: true }]
		]);
		for (const s of asked) expect(s.accept).toBeUndefined();
		socket!.open();
		await settle();
		await settle();
		// Its listing, then with its Workspace, placed by the view its pane restores (here it chose none).
		const listed = sent.filter((s) => s.name === 'open_directory_cmd');
		expect(listed.map((s) => JSON.parse(s.body))).toEqual([
			{ path: '/right', activeWorkspaceRoot: null, force: false },
			{ path: '/right', activeWorkspaceRoot: '/right', force: false, restoredView: '', onlyIfWorkspace: true }
		]);
		for (const s of listed) expect(s.accept).toBe(PACKED);
	});

	// The pane's choice of view for its folder, as its start-up reads it from the same Layout.
	it.each([
		['its choice for its folder', { '/right': 'v2' }, 'v2'],
		['none for its folder', { '/left': 'v2' }, ''],
		['its choice of no view', { '/right': null }, '']
	])('asks a Workspace Folder\'s listing placed by the view its pane restores: %s', async (_case, choices, view) => {
		const chosen = JSON.parse(snapshot);
		chosen.tabs[1].pane.activeSavedViewsByScope = choices;
		const { sent, socket } = runEarlyStart('/', {
			take_pending_os_open_cmd: () => [],
			list_work_environment_catalog_cmd: () => ({ activeLayoutId: 'L2', layouts: [{ id: 'L2' }] }),
			get_layout_snapshot_cmd: () => JSON.stringify(chosen),
			is_workspace_cmd: () => true,
			inspect_portable_workspace_cmd: () => null
		});
		socket!.open();
		await vi.waitFor(() => expect(sent.filter((s) => s.name === 'open_directory_cmd')).toHaveLength(2));
		const rooted = sent.filter((s) => s.name === 'open_directory_cmd')[1];
		expect(JSON.parse(rooted.body)).toEqual({ path: '/right', activeWorkspaceRoot: '/right', force: false, restoredView: view, onlyIfWorkspace: true });
	});

	// The core answers each null unless the folder is bound to its Workspace data; start-up's own call then asks.
	const ahead = [
		{ call: 'open_directory_cmd', accept: PACKED, args: { path: '/right', activeWorkspaceRoot: '/right', force: false, restoredView: '' }, done: () => false },
		{ call: 'get_saved_views_cmd', accept: '', args: { path: '/right' }, done: () => [{ id: 'v1' }] },
		{ call: 'get_workspace_id_cmd', accept: '', args: { path: '/right' }, done: () => 'ws-1' }
	];
	it.each(ahead.flatMap((a) => [{ ...a, refused: false }, { ...a, refused: true }]))(
		'keeps $call asked ahead of the checks under the call start-up makes, as none when not done (refused: $refused)',
		async ({ call, accept, args, done, refused }) => {
			const answered = () => (refused ? null : done());
			const { win, socket } = runEarlyStart('/', {
				take_pending_os_open_cmd: () => [],
				list_work_environment_catalog_cmd: () => ({ activeLayoutId: 'L2', layouts: [{ id: 'L2' }] }),
				get_layout_snapshot_cmd: () => snapshot,
				// The open's stand-in answers true for a null reply.
				open_directory_cmd: (a) => refused && a.activeWorkspaceRoot !== null,
				get_saved_views_cmd: answered,
				get_workspace_id_cmd: answered
			});
			socket!.open();
			const key = `${call}\n${accept}\n${JSON.stringify(args)}`;
			await vi.waitFor(() => expect(win.__quorexEarlyStart!.replies.has(key)).toBe(true));
			const reply = await win.__quorexEarlyStart!.replies.get(key)!.reply;
			expect(reply?.ok ?? false).toBe(!refused);
			if (!refused && accept === '') expect(await reply!.json()).toEqual(done());
		}
	);

	it('asks for nothing else when the start-up updates fail', async () => {
		const { sent, socket } = runEarlyStart('/', { run_startup_updates_cmd: () => null, take_pending_os_open_cmd: () => ['/f'] });
		socket!.open();
		await settle();
		expect(sent.map((s) => s.name)).toEqual(['run_startup_updates_cmd']);
	});

	it.each([['/settings'], ['/author'], ['/kit']])('asks nothing on %s', async (pathname) => {
		const { sent, socket, win } = runEarlyStart(pathname, {});
		await settle();
		expect(sent).toEqual([]);
		expect(socket).toBeNull();
		expect(win.__quorexEarlyStart).toBeUndefined();
	});

	it('asks nothing in the settings or author window whatever its page', async () => {
		const { sent } = runEarlyStart('/', {}, { label: 'quorex-settings', secret: 's' });
		await settle();
		expect(sent).toEqual([]);
	});

	it("sends the window's secret on its calls and its socket", async () => {
		const { win, socket } = runEarlyStart('/', { take_pending_os_open_cmd: () => [] }, { label: 'main', secret: 'abc' });
		await settle();
		expect(socket!.protocols).toEqual(['quorex.abc']);
		const init = (win.fetch as ReturnType<typeof vi.fn>).mock.calls[0][1] as RequestInit;
		expect((init.headers as Record<string, string>)['X-Quorex-Secret']).toBe('abc');
	});
});

describe('the bridge after an early start', () => {
	afterEach(() => {
		delete window.__quorexEarlyStart;
		vi.unstubAllGlobals();
	});

	function early(entries: [name: string, args: Record<string, unknown>, accept: string, reply: Response | null][], socket: FakeSocket | null = null) {
		window.__quorexEarlyStart = {
			replies: new Map(entries.map(([name, args, accept, reply]) => [`${name}\n${accept}\n${JSON.stringify(args)}`, { name, args, reply: Promise.resolve(reply) }])),
			frames: [],
			socket: socket as unknown as WebSocket
		};
		return window.__quorexEarlyStart;
	}

	it('answers the same call with the early reply once, and asks the core for any other', async () => {
		const fetched: string[] = [];
		vi.stubGlobal(
			'fetch',
			vi.fn(async (url: string) => {
				fetched.push(decodeURIComponent(url));
				return new Response('"fresh"', { headers: { 'Content-Type': 'application/json' } });
			})
		);
		early([['get_path_entry_cmd', { path: '/a' }, '', new Response('"early"', { headers: { 'Content-Type': 'application/json' } })]]);
		const bridge = new Bridge();
		await expect(bridge.invoke('get_path_entry_cmd', { path: '/b' })).resolves.toBe('fresh');
		await expect(bridge.invoke('get_path_entry_cmd', { path: '/a' }, { accept: 'text/plain' })).resolves.toBe('fresh');
		await expect(bridge.invoke('get_path_entry_cmd', { path: '/a' })).resolves.toBe('early');
		await expect(bridge.invoke('get_path_entry_cmd', { path: '/a' })).resolves.toBe('fresh');
		expect(fetched).toEqual(['/ipc/get_path_entry_cmd', '/ipc/get_path_entry_cmd', '/ipc/get_path_entry_cmd']);
		bridge.close();
	});

	// An open asked ahead of the Workspace check, kept as none when the core did not do it.
	it.each([
		['answered', new Response('"early"', { headers: { 'Content-Type': 'application/json' } }), 'early', []],
		['not done', null, 'fresh', [{ path: '/w', activeWorkspaceRoot: '/w', force: false, restoredView: '' }]]
	])('takes a reply asked ahead of the checks when it was %s, else asks the core as the start-up asks', async (_case, reply, answer, asked) => {
		const bodies: unknown[] = [];
		vi.stubGlobal(
			'fetch',
			vi.fn(async (_url: string, init: RequestInit) => {
				bodies.push(JSON.parse(init.body as string));
				return new Response('"fresh"', { headers: { 'Content-Type': 'application/json' } });
			})
		);
		const args = { path: '/w', activeWorkspaceRoot: '/w', force: false, restoredView: '' };
		early([['open_directory_cmd', args, '', reply]]);
		const bridge = new Bridge();
		await expect(bridge.invoke('open_directory_cmd', args)).resolves.toBe(answer);
		expect(bodies).toEqual(asked);
		bridge.close();
	});

	it("takes over the early socket and holds its folder's changes until that folder's reply is taken", async () => {
		vi.stubGlobal('WebSocket', FakeSocket);
		vi.stubGlobal('fetch', vi.fn(async () => new Response('null', { headers: { 'Content-Type': 'application/json' } })));
		const socket = new FakeSocket('ws://127.0.0.1:9/__quorex/events');
		socket.open();
		const args = { path: '/f', activeWorkspaceRoot: null, force: false };
		const state = early([['open_directory_cmd', args, PACKED, new Response(new Uint8Array([1]), { headers: { 'Content-Type': 'application/octet-stream' } })]], socket);
		socket.onmessage = (msg) => state.frames.push(msg.data);
		socket.deliver('directory-change', { path: '/f', n: 1 });

		const bridge = new Bridge();
		const seen: unknown[] = [];
		await bridge.listen('directory-change', (p) => seen.push(p));
		expect(FakeSocket.last).toBe(socket);
		socket.deliver('directory-change', { path: '/f', n: 2 });
		expect(seen).toEqual([]);

		await bridge.invoke('open_directory_cmd', args, { accept: PACKED });
		expect(seen).toEqual([
			{ path: '/f', n: 1 },
			{ path: '/f', n: 2 }
		]);
		socket.deliver('directory-change', { path: '/f', n: 3 });
		expect(seen).toHaveLength(3);
		bridge.close();
	});

	it('releases a folder opened early that the start-up never asked for, and forgets the other replies', async () => {
		const ok = () => new Response('null', { headers: { 'Content-Type': 'application/json' } });
		const state = early([
			['open_directory_cmd', { path: '/unasked', activeWorkspaceRoot: null, force: false }, PACKED, ok()],
			['open_directory_cmd', { path: '/refused', activeWorkspaceRoot: null, force: false }, PACKED, new Response('"denied"', { status: 403 })],
			['open_directory_cmd', { path: '/ahead', activeWorkspaceRoot: '/ahead', force: false }, PACKED, null],
			['take_pending_os_open_cmd', {}, '', ok()]
		]);
		const released: string[] = [];
		settleEarlyStart(async (path) => released.push(path));
		await settle();
		expect(released).toEqual(['/unasked']);
		expect(state.replies.size).toBe(0);
	});
});
