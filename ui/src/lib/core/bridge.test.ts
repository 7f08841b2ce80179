import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { adoptRedirectLabel, Bridge, dropRedirectLabel, encodeHeaderPath, localFileKey, windowLabel } from './bridge';

type Call = { url: string; init: RequestInit };

function reply(status: number, body: BodyInit | null, type?: string): Response {
	return new Response(body, { status, headers: type ? { 'Content-Type': type } : {} });
}

const json = (value: unknown, status = 200) => reply(status, JSON.stringify(value), 'application/json');

/** Stubs fetch; `route` answers by command name (the decoded part after /ipc/). */
function stubFetch(route: (name: string, init: RequestInit) => Response | Promise<Response>) {
	const calls: Call[] = [];
	vi.stubGlobal(
		'fetch',
		vi.fn(async (url: string, init: RequestInit) => {
			calls.push({ url, init });
			return route(decodeURIComponent(url.replace(/^\/ipc\//, '')), init);
		})
	);
	return calls;
}

class FakeSocket {
	static instances: FakeSocket[] = [];
	// Opens a moment after it is made, as a socket to a live core does, unless a test opens it.
	static opensItself = true;
	onopen: (() => void) | null = null;
	onmessage: ((msg: { data: unknown }) => void) | null = null;
	onclose: (() => void) | null = null;
	closed = false;
	constructor(
		public url: string,
		public protocols?: string[]
	) {
		FakeSocket.instances.push(this);
		if (FakeSocket.opensItself) queueMicrotask(() => this.onopen?.());
	}
	close() {
		this.closed = true;
	}
	deliver(event: string, payload: unknown) {
		this.onmessage?.({ data: JSON.stringify({ event, payload }) });
	}
	drop() {
		this.onclose?.();
	}
}

const headersOf = (call: Call) => call.init.headers as Record<string, string>;
const commandsOf = (calls: Call[]) =>
	calls.map((c) => decodeURIComponent(c.url.slice('/ipc/'.length)));

let bridge: Bridge;

beforeEach(() => {
	FakeSocket.instances = [];
	FakeSocket.opensItself = true;
	vi.stubGlobal('WebSocket', FakeSocket);
	delete window.__QUOREX__;
	bridge = new Bridge();
});

afterEach(() => {
	bridge.close();
	vi.unstubAllGlobals();
	vi.useRealTimers();
	delete window.__QUOREX__;
	sessionStorage.clear();
	history.replaceState(null, '', '/');
});

describe('invoke', () => {
	it('posts the arguments as JSON and resolves with the parsed reply', async () => {
		const calls = stubFetch(() => json({ files: ['a', 'b'] }));
		await expect(bridge.invoke('list_dir', { path: '/tmp' })).resolves.toEqual({ files: ['a', 'b'] });
		await bridge.invoke('ping');

		expect(calls[0].url).toBe('/ipc/list_dir');
		expect(calls[0].init).toMatchObject({ method: 'POST', credentials: 'same-origin', body: '{"path":"/tmp"}' });
		expect(headersOf(calls[0])['Content-Type']).toBe('application/json');
		expect(calls[1].init.body).toBe('{}');
	});

	it('marks a keepalive call only when its body fits the browser limit', async () => {
		const calls = stubFetch(() => json(null));
		await bridge.invoke('save', { text: 'x' }, { keepalive: true });
		await bridge.invoke('save', { text: 'x'.repeat(70 * 1024) }, { keepalive: true });
		await bridge.invoke('save', { text: 'x' });
		expect(calls.map((c) => c.init.keepalive)).toEqual([true, undefined, undefined]);
	});

	it('resolves with an ArrayBuffer for an octet-stream reply', async () => {
		stubFetch(() => reply(200, new Uint8Array([0, 255, 7]), 'application/octet-stream'));
		const out = await bridge.invoke<ArrayBuffer>('read_file');
		expect(out).toBeInstanceOf(ArrayBuffer);
		expect([...new Uint8Array(out)]).toEqual([0, 255, 7]);
	});

	it.each([
		['a JSON string', reply(400, '"No such folder"', 'application/json'), 'No such folder'],
		['a non-string JSON body', reply(500, '{"code":3}', 'application/json'), '{"code":3}'],
		['plain text', reply(500, 'internal failure', 'text/plain'), 'internal failure'],
		['an empty body', reply(404, null), 'HTTP 404']
	])('rejects with the message when the error body is %s', async (_, res, message) => {
		stubFetch(() => res);
		await expect(bridge.invoke('x')).rejects.toBe(message);
	});

	it('rejects with a message when the network fails', async () => {
		vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('Failed to fetch')));
		await expect(bridge.invoke('x')).rejects.toBe('Failed to fetch');
	});

	it.each([
		[() => bridge.invoke('greet'), '/ipc/greet'],
		[() => bridge.invoke('a b/c?d'), '/ipc/a%20b%2Fc%3Fd'],
		[() => bridge.invokePlugin('window', 'close'), '/ipc/plugin%3Awindow%7Cclose'],
		[() => bridge.emit('refresh', 1), '/ipc/plugin%3Aevent%7Cemit'],
		[() => bridge.emitTo('main', 'refresh'), '/ipc/plugin%3Aevent%7Cemit_to']
	])('encodes the command name into the route (%#)', async (call, url) => {
		const calls = stubFetch(() => json(null));
		await call();
		expect(calls[0].url).toBe(url);
	});

	it('sends emit arguments in the shape the core reads', async () => {
		const calls = stubFetch(() => json(null));
		await bridge.emit('refresh', { dir: '/a' });
		await bridge.emitTo('quorex-settings', 'theme', 'dark');
		expect(JSON.parse(calls[0].init.body as string)).toEqual({ event: 'refresh', payload: { dir: '/a' } });
		expect(JSON.parse(calls[1].init.body as string)).toEqual({
			target: 'quorex-settings',
			event: 'theme',
			payload: 'dark'
		});
	});
});

describe('secret header', () => {
	const both = [
		['invoke', () => bridge.invoke('greet')],
		['invokeRaw', () => bridge.invokeRaw('write_file', new Uint8Array([1]), {})]
	] as const;

	it.each(both)('%s adds X-Quorex-Secret inside the native window', async (_, call) => {
		window.__QUOREX__ = { label: 'main', secret: 's3cr3t' };
		const calls = stubFetch(() => json(null));
		await call();
		expect(headersOf(calls[0])['X-Quorex-Secret']).toBe('s3cr3t');
	});

	it.each(both)('%s leaves it out in a browser tab', async (_, call) => {
		const calls = stubFetch(() => json(null));
		await call();
		expect(headersOf(calls[0])).not.toHaveProperty('X-Quorex-Secret');
	});
});

describe('invokeRaw', () => {
	it('sends the bytes as octet-stream along with the argument headers', async () => {
		const calls = stubFetch(() => json(true));
		const bytes = new Uint8Array([1, 2, 3]);
		const path = encodeHeaderPath('/tmp/ä b');
		await expect(
			bridge.invokeRaw('write_file', bytes, { 'X-Quorex-Path': path, 'Content-Type': 'text/plain' })
		).resolves.toBe(true);

		expect(calls[0].url).toBe('/ipc/write_file');
		expect(calls[0].init.body).toBe(bytes);
		expect(headersOf(calls[0])).toMatchObject({
			'Content-Type': 'application/octet-stream',
			'X-Quorex-Path': '%2Ftmp%2F%C3%A4%20b'
		});
	});
});

describe('encodeHeaderPath', () => {
	it.each(['/home/user/notes.txt', '/tmp/ä ö/ü', '/srv/日本語/文件', "/a/(b)!~*'-_.c", '/pics/🐈.png', 'a%b+c&d'])(
		'matches encodeURIComponent for %j',
		(path) => {
			expect(encodeHeaderPath(path)).toBe(encodeURIComponent(path));
		}
	);

	it('encodes a lone surrogate as U+FFFD rather than throwing', () => {
		expect(encodeHeaderPath('/x\uD800y')).toBe('%2Fx%EF%BF%BDy');
	});
});

describe('windowLabel', () => {
	it('prefers the injected label over the tab label', () => {
		sessionStorage.setItem('quorex-label', 'window-2');
		window.__QUOREX__ = { label: 'quorex-settings', secret: 's' };
		expect(windowLabel()).toBe('quorex-settings');
	});

	it('keeps the label and the local-file key the redirect carried for this tab and takes them off the address', () => {
		history.replaceState(null, '', '/settings?category=general#quorex-label=quorex-settings&quorex-assets=k3y');
		adoptRedirectLabel();
		dropRedirectLabel();
		expect(location.pathname + location.search + location.hash).toBe('/settings?category=general');
		history.replaceState(null, '', '/');
		expect([windowLabel(), localFileKey()]).toEqual(['quorex-settings', 'k3y']);
		// The desktop window's boot record carries its own.
		window.__QUOREX__ = { label: 'main', secret: 's', assets: 'b00t' };
		expect(localFileKey()).toBe('b00t');
		sessionStorage.removeItem('quorex-assets');
	});

	it('is not taken from a cookie another tab was given', () => {
		document.cookie = 'quorex_label=quorex-settings';
		expect(windowLabel()).toBe('main');
		document.cookie = 'quorex_label=; expires=Thu, 01 Jan 1970 00:00:00 GMT';
	});

	it.each([
		['/settings', 'quorex-settings'],
		['/author', 'quorex-author'],
		['/', 'main']
	])('without a stored label takes %s as %s', (route, label) => {
		history.replaceState(null, '', route);
		expect(windowLabel()).toBe(label);
	});
});

describe('events', () => {
	it('registers an event name once, dispatches to every handler and unregisters with the last', async () => {
		const calls = stubFetch(() => json(null));
		const seenA: unknown[] = [];
		const seenB: unknown[] = [];
		const offA = await bridge.listen('os-open', (p) => seenA.push(p));
		const offB = await bridge.listen('os-open', (p) => seenB.push(p));
		expect(commandsOf(calls)).toEqual(['plugin:event|listen']);
		expect(JSON.parse(calls[0].init.body as string)).toEqual({ event: 'os-open' });

		const [socket] = FakeSocket.instances;
		socket.deliver('os-open', ['/tmp/x']);
		socket.deliver('other', 'ignored');
		expect(seenA).toEqual([['/tmp/x']]);
		expect(seenB).toEqual([['/tmp/x']]);

		offA();
		offA();
		socket.deliver('os-open', 2);
		expect(seenA).toEqual([['/tmp/x']]);
		expect(seenB).toEqual([['/tmp/x'], 2]);
		expect(commandsOf(calls)).toEqual(['plugin:event|listen']);

		offB();
		await vi.waitFor(() => expect(commandsOf(calls)).toEqual(['plugin:event|listen', 'plugin:event|unlisten']));
		expect(JSON.parse(calls[1].init.body as string)).toEqual({ event: 'os-open' });
		socket.deliver('os-open', 3);
		expect(seenB).toEqual([['/tmp/x'], 2]);

		await bridge.listen('os-open', () => {});
		expect(commandsOf(calls)).toEqual(['plugin:event|listen', 'plugin:event|unlisten', 'plugin:event|listen']);
		expect(FakeSocket.instances).toHaveLength(1);
	});

	it('shares one registration between listeners that arrive together', async () => {
		let release!: () => void;
		const gate = new Promise<void>((r) => (release = r));
		const calls = stubFetch(async () => {
			await gate;
			return json(null);
		});
		const both = Promise.all([bridge.listen('a', () => {}), bridge.listen('a', () => {})]);
		release();
		await both;
		expect(commandsOf(calls)).toEqual(['plugin:event|listen']);
	});

	it('tolerates a core that has no listen command', async () => {
		stubFetch(() => json('Command not found: plugin:event|listen', 404));
		const seen: unknown[] = [];
		await bridge.listen('tick', (p) => seen.push(p));
		FakeSocket.instances[0].deliver('tick', 1);
		expect(seen).toEqual([1]);
	});

	it('rejects on other registration failures and does not keep the handler', async () => {
		let fail = true;
		const calls = stubFetch(() => (fail ? json('Event name is not allowed', 403) : json(null)));
		const seen: unknown[] = [];
		await expect(bridge.listen('tick', (p) => seen.push(p))).rejects.toBe('Event name is not allowed');
		FakeSocket.instances[0].deliver('tick', 1);
		expect(seen).toEqual([]);

		fail = false;
		await bridge.listen('tick', (p) => seen.push(p));
		expect(commandsOf(calls)).toEqual(['plugin:event|listen', 'plugin:event|listen']);
	});

	it('keeps dispatching when one handler throws', async () => {
		stubFetch(() => json(null));
		const seen: unknown[] = [];
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		await bridge.listen('tick', () => {
			throw new Error('boom');
		});
		await bridge.listen('tick', (p) => seen.push(p));
		FakeSocket.instances[0].deliver('tick', 'ok');
		FakeSocket.instances[0].onmessage?.({ data: 'not json' });
		expect(seen).toEqual(['ok']);
		expect(error).toHaveBeenCalledOnce();
	});

	it('resolves a listen only once the socket is open, so an event the core sends after it reaches the handler', async () => {
		FakeSocket.opensItself = false;
		stubFetch(() => json(null));
		const seen: unknown[] = [];
		let resolved = false;
		const listening = bridge.listen('tick', (p) => seen.push(p)).then(() => (resolved = true));
		await vi.waitFor(() => expect(fetch).toHaveBeenCalledOnce());
		await new Promise((r) => setTimeout(r, 10));
		expect(resolved).toBe(false);
		FakeSocket.instances[0].onopen?.();
		await listening;
		FakeSocket.instances[0].deliver('tick', 1);
		expect(seen).toEqual([1]);

		// A socket that cannot open does not hold a listen: the reconnect takes over.
		bridge.close();
		const other = new Bridge();
		const failing = other.listen('tock', () => {});
		FakeSocket.instances[1].drop();
		await failing;
		other.close();
	});

	it('connects to the page host, with the secret as subprotocol inside the native window', async () => {
		stubFetch(() => json(null));
		await bridge.listen('a', () => {});
		expect(FakeSocket.instances[0].url).toBe(`ws://${location.host}/__quorex/events`);
		expect(FakeSocket.instances[0].protocols).toBeUndefined();

		bridge.close();
		window.__QUOREX__ = { label: 'main', secret: 'abc123' };
		const native = new Bridge();
		await native.listen('a', () => {});
		expect(FakeSocket.instances[1].protocols).toEqual(['quorex.abc123']);
		native.close();
	});

	it('reconnects with growing delays and resets them once connected', async () => {
		vi.useFakeTimers();
		FakeSocket.opensItself = false;
		stubFetch(() => json(null));
		const seen: unknown[] = [];
		const listening = bridge.listen('tick', (p) => seen.push(p));
		const sockets = FakeSocket.instances;
		sockets[0].onopen?.();
		await listening;

		sockets[0].drop();
		await vi.advanceTimersByTimeAsync(249);
		expect(sockets).toHaveLength(1);
		await vi.advanceTimersByTimeAsync(1);
		expect(sockets).toHaveLength(2);

		sockets[1].drop();
		await vi.advanceTimersByTimeAsync(499);
		expect(sockets).toHaveLength(2);
		await vi.advanceTimersByTimeAsync(1);
		expect(sockets).toHaveLength(3);

		sockets[2].onopen?.();
		sockets[2].deliver('tick', 'back');
		expect(seen).toEqual(['back']);
		sockets[2].drop();
		await vi.advanceTimersByTimeAsync(250);
		expect(sockets).toHaveLength(4);

		bridge.close();
		sockets[3].drop();
		await vi.advanceTimersByTimeAsync(20_000);
		expect(sockets).toHaveLength(4);
	});

	it('tells reconnection handlers when a socket opens after an open one dropped, not on the first open or a failed attempt', async () => {
		vi.useFakeTimers();
		stubFetch(() => json(null));
		FakeSocket.opensItself = false;
		let reconnects = 0;
		const stop = bridge.onReconnected(() => reconnects++);
		const listening = bridge.listen('tick', () => {});
		const sockets = FakeSocket.instances;
		sockets[0].onopen?.();
		await listening;
		expect(reconnects).toBe(0);
		sockets[0].drop();
		await vi.advanceTimersByTimeAsync(250);
		sockets[1].drop();
		await vi.advanceTimersByTimeAsync(500);
		expect(reconnects).toBe(0);
		sockets[2].onopen?.();
		expect(reconnects).toBe(1);
		stop();
		sockets[2].drop();
		await vi.advanceTimersByTimeAsync(250);
		sockets[3].onopen?.();
		expect(reconnects).toBe(1);
	});
});

describe('event frames', () => {
	it('drops frames nobody listens to unparsed, and lets a frame handler read the leading path before parsing', async () => {
		stubFetch(() => json(null));
		const seen: { path: string | undefined; payload?: unknown }[] = [];
		await bridge.listenFrames<{ path: string }>('directory-change', (frame) => {
			const path = frame.leadingString('path');
			seen.push(path === '/keep "q" ü' ? { path, payload: frame.payload() } : { path });
		});
		const socket = FakeSocket.instances[0];
		const parse = vi.spyOn(JSON, 'parse');
		socket.onmessage?.({ data: '{"event":"metadata-progress","payload":{"path":"/x","entries":[' + '0,'.repeat(1000) + '0]}}' });
		socket.deliver('directory-change', { path: '/other', entries: [1, 2] });
		// Only the names' small tokens were parsed.
		expect(parse.mock.calls.every(([text]) => (text as string).length < 64)).toBe(true);
		socket.deliver('directory-change', { path: '/keep "q" ü', entries: [3] });
		parse.mockRestore();
		socket.deliver('directory-change', { entries: [], path: '/late' });
		expect(seen).toEqual([{ path: '/other' }, { path: '/keep "q" ü', payload: { path: '/keep "q" ü', entries: [3] } }, { path: undefined }]);
	});

	it('reads frames of another layout by parsing them, and drops malformed ones quietly', async () => {
		stubFetch(() => json(null));
		const seen: unknown[] = [];
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		error.mockClear();
		await bridge.listen('tick', (p) => seen.push(p));
		const socket = FakeSocket.instances[0];
		socket.onmessage?.({ data: '{ "payload": 1, "event": "tick" }' });
		socket.onmessage?.({ data: '{"event":"tick","payload":{broken' });
		expect(seen).toEqual([1]);
		expect(error).not.toHaveBeenCalled();
	});

	it('hands prefix listeners every frame whose name starts with the prefix, with no registration', async () => {
		const calls: string[] = [];
		stubFetch((name) => (calls.push(name), json(null)));
		const seen: string[] = [];
		const stop = bridge.listenPrefix('terminal_output:', (frame) => seen.push(`${frame.event}=${frame.payload()}`));
		const socket = FakeSocket.instances[0];
		socket.deliver('terminal_output:a', 'QQ==');
		socket.deliver('terminal_exit:a', null);
		stop();
		socket.deliver('terminal_output:b', 'Qg==');
		expect(seen).toEqual(['terminal_output:a=QQ==']);
		expect(calls).toEqual([]);
	});
});
