// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { SCROLLBACK_MAX_BYTES, TerminalService } from './terminal-service.svelte';

function fakeBridge() {
	const handlers = new Map<string, (payload: unknown) => void>();
	const prefixes = new Set<{ prefix: string; handler: (event: string, payload: unknown) => void }>();
	let beforeReply: (id: string) => void = () => {};
	const unlistened: string[] = [];
	const calls: [string, Record<string, unknown> | undefined][] = [];
	let next = 0;
	const bridge = {
		invoke: vi.fn(async (name: string, args?: Record<string, unknown>) => {
			calls.push([name, args]);
			if (name === 'spawn_terminal_cmd') {
				const id = `session-${++next}`;
				beforeReply(id);
				return id as never;
			}
			return null as never;
		}),
		listen: vi.fn(async (event: string, handler: (payload: never) => void) => {
			handlers.set(event, handler as (payload: unknown) => void);
			return () => {
				unlistened.push(event);
				handlers.delete(event);
			};
		}),
		listenPrefix: vi.fn((prefix: string, handler: (event: string, payload: unknown) => void) => {
			const entry = { prefix, handler };
			prefixes.add(entry);
			return () => prefixes.delete(entry);
		})
	};
	const send = (event: string, payload?: unknown) => {
		handlers.get(event)?.(payload);
		for (const entry of [...prefixes]) if (event.startsWith(entry.prefix)) entry.handler(event, payload);
	};
	const whenSpawning = (run: (id: string) => void) => (beforeReply = run);
	return { bridge, calls, unlistened, send, handlers, prefixes, whenSpawning };
}

const base64Of = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));
const chunk = (size: number, fill: number) => new Uint8Array(size).fill(fill);

describe('TerminalService', () => {
	it('keeps the last 256 KiB of output in whole chunks and replays them in order', async () => {
		const { bridge, send } = fakeBridge();
		const service = new TerminalService(bridge);
		const id = await service.spawn('module-1', '/home/u', 80, 24);
		expect(bridge.invoke).toHaveBeenCalledWith('spawn_terminal_cmd', { cwd: '/home/u', cols: 80, rows: 24 });

		// Four chunks of 65,536 bytes make exactly 262,144: nothing goes yet.
		for (let i = 1; i <= 4; i++) send(`terminal_output:${id}`, base64Of(chunk(65_536, i)));
		expect(service.scrollback(id)).toEqual({ chunks: 4, bytes: SCROLLBACK_MAX_BYTES });
		// One byte more drops the whole oldest chunk.
		send(`terminal_output:${id}`, base64Of(chunk(1, 5)));
		expect(service.scrollback(id)).toEqual({ chunks: 4, bytes: 3 * 65_536 + 1 });
		send(`terminal_output:${id}`, '');
		expect(service.scrollback(id)?.chunks).toBe(4);

		const seen: number[] = [];
		service.attach(id, { output: (bytes) => seen.push(bytes[0]), exit: () => seen.push(-1) });
		expect(seen).toEqual([2, 3, 4, 5]);
		send(`terminal_output:${id}`, base64Of(new Uint8Array([0xc3])));
		send(`terminal_output:${id}`, base64Of(new Uint8Array([0xa9])));
		expect(seen).toEqual([2, 3, 4, 5, 0xc3, 0xa9]);
	});

	it('ends a session once, and a view attached later hears the end after the replay', async () => {
		const { bridge, send, unlistened } = fakeBridge();
		const service = new TerminalService(bridge);
		const id = await service.spawn('module-1', '/', 80, 24);
		const first = { output: vi.fn(), exit: vi.fn() };
		service.attach(id, first);
		expect(service.isConnected(id)).toBe(true);
		send(`terminal_output:${id}`, base64Of(new TextEncoder().encode('bye')));
		send(`terminal_exit:${id}`);
		send(`terminal_exit:${id}`);
		expect(first.exit).toHaveBeenCalledTimes(1);
		expect(service.isConnected(id)).toBe(false);
		expect(unlistened.sort()).toEqual([`terminal_exit:${id}`, `terminal_output:${id}`]);

		service.detach(id);
		const order: string[] = [];
		service.attach(id, { output: () => order.push('output'), exit: () => order.push('exit') });
		expect(order).toEqual(['output', 'exit']);
	});

	it('sends each write only after the one before it was answered', async () => {
		const { bridge } = fakeBridge();
		const service = new TerminalService(bridge);
		const id = await service.spawn('module-1', '/', 80, 24);
		const answers: (() => void)[] = [];
		const sent: unknown[] = [];
		bridge.invoke.mockImplementation(async (_name: string, args?: Record<string, unknown>) => {
			sent.push(args?.data);
			await new Promise<void>((resolve) => answers.push(resolve));
			return null as never;
		});
		const writes = ['e', 'c', 'h', 'o'].map((key) => service.write(id, key));
		await Promise.resolve();
		expect(sent).toEqual([[0x65]]);
		for (let i = 0; i < 4; i++) {
			answers.shift()?.();
			await new Promise((r) => setTimeout(r, 0));
		}
		await Promise.all(writes);
		expect(sent).toEqual([[0x65], [0x63], [0x68], [0x6f]]);
	});

	it('sends typed text as UTF-8 bytes and forgets a killed session', async () => {
		const { bridge, calls } = fakeBridge();
		const service = new TerminalService(bridge);
		const a = await service.spawn('module-1', '/', 80, 24);
		const b = await service.spawn('module-1', '/', 80, 24);
		const other = await service.spawn('module-2', '/', 80, 24);
		await service.write(a, 'é\r');
		expect(calls.at(-1)).toEqual(['write_terminal_cmd', { id: a, data: [0xc3, 0xa9, 13] }]);
		await service.resize(a, 100, 30);
		expect(calls.at(-1)).toEqual(['resize_terminal_cmd', { id: a, cols: 100, rows: 30 }]);

		await service.killByModuleInstance('module-1');
		expect(calls.slice(-2)).toEqual([
			['kill_terminal_cmd', { id: a }],
			['kill_terminal_cmd', { id: b }]
		]);
		expect(service.sessionIds()).toEqual([other]);
		const view = { output: vi.fn(), exit: vi.fn() };
		service.attach(a, view);
		expect(view.output).not.toHaveBeenCalled();
	});

	it('keeps what a shell prints before the spawn reply, in order, and stops holding once subscribed', async () => {
		const { bridge, send, prefixes, whenSpawning } = fakeBridge();
		const service = new TerminalService(bridge);
		const text = (t: string) => base64Of(new TextEncoder().encode(t));
		whenSpawning((id) => {
			send(`terminal_output:${id}`, text('$ '));
			send(`terminal_output:someone-else`, text('x'));
			send(`terminal_output:${id}`, text('ready'));
		});
		const id = await service.spawn('module-1', '/', 80, 24);
		expect(prefixes.size).toBe(0);
		send(`terminal_output:${id}`, text('!'));
		const seen: string[] = [];
		service.attach(id, { output: (bytes) => seen.push(new TextDecoder().decode(bytes)), exit: () => seen.push('<end>') });
		expect(seen).toEqual(['$ ', 'ready', '!']);

		// A shell that ends at once is ended for the page too.
		whenSpawning((next) => send(`terminal_exit:${next}`));
		const gone = await service.spawn('module-1', '/', 80, 24);
		expect(service.isConnected(gone)).toBe(false);
		expect(bridge.listen).toHaveBeenCalledTimes(4);
	});

	it('ends a session the core no longer has: on a failed write, and on a reconnect without it', async () => {
		const { bridge } = fakeBridge();
		let reconnected = () => {};
		const gone = new Set<string>();
		const service = new TerminalService({
			...bridge,
			invoke: async (name: string, args?: Record<string, unknown>) => {
				const id = args?.id as string;
				if (name !== 'spawn_terminal_cmd' && gone.has(id)) throw `Terminal session not found: ${id}`;
				return bridge.invoke(name, args);
			},
			onReconnected: (handler) => {
				reconnected = handler;
				return () => {};
			}
		});
		const [a, b, c] = [
			await service.spawn('m', '/', 80, 24),
			await service.spawn('m', '/', 80, 24),
			await service.spawn('m', '/', 80, 24)
		];
		const ends = { a: vi.fn(), b: vi.fn(), c: vi.fn() };
		service.attach(a, { output: () => {}, exit: ends.a });
		service.attach(b, { output: () => {}, exit: ends.b });
		service.attach(c, { output: () => {}, exit: ends.c });

		gone.add(a);
		await expect(service.write(a, 'ls\r')).rejects.toMatch(/not found/);
		await vi.waitFor(() => expect(ends.a).toHaveBeenCalledTimes(1));
		expect(service.isConnected(a)).toBe(false);

		// The socket comes back: b survived the drop, c did not.
		gone.add(c);
		reconnected();
		await vi.waitFor(() => expect(ends.c).toHaveBeenCalledTimes(1));
		expect(ends.b).not.toHaveBeenCalled();
		expect(service.isConnected(b)).toBe(true);
		expect(ends.a).toHaveBeenCalledTimes(1);
	});
});
