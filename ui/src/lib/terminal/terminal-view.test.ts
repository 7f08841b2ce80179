// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { SESSION_ENDED_TEXT, TerminalViewController, type FitterLike } from './terminal-view';

function setup(options: { connected?: boolean; dims?: { cols: number; rows: number } } = {}) {
	const frames: (() => void)[] = [];
	const written: (Uint8Array | string)[] = [];
	const pendingWrites: (() => void)[] = [];
	let dataHandler: ((text: string) => void) | null = null;
	let handlers: { output(b: Uint8Array): void; exit(): void } | null = null;
	const sessions = {
		attach: vi.fn((_id: string, h: typeof handlers) => void (handlers = h)),
		detach: vi.fn(),
		isConnected: vi.fn(() => options.connected ?? true),
		write: vi.fn(async () => undefined),
		resize: vi.fn(async () => undefined)
	};
	const emulator = {
		write: vi.fn((data: Uint8Array | string, done?: () => void) => {
			written.push(data);
			if (done) pendingWrites.push(done);
		}),
		onData: vi.fn((h: (text: string) => void) => {
			dataHandler = h;
			return { dispose: vi.fn() };
		}),
		focus: vi.fn(),
		dispose: vi.fn()
	};
	let dims = options.dims ?? { cols: 80, rows: 24 };
	const fitter: FitterLike = { fit: vi.fn(), proposeDimensions: () => dims };
	const view = new TerminalViewController({
		sessions: sessions as never,
		sessionId: 's1',
		emulator,
		fitter,
		frames: { request: (cb) => frames.push(cb), cancel: vi.fn() }
	});
	const runFrames = () => frames.splice(0).forEach((f) => f());
	return {
		view,
		sessions,
		emulator,
		written,
		runFrames,
		finishWrite: () => pendingWrites.shift()?.(),
		type: (text: string) => dataHandler?.(text),
		handlers: () => handlers!,
		setDims: (d: { cols: number; rows: number }) => (dims = d)
	};
}

describe('TerminalViewController', () => {
	it('sends a size only when the cell count changes, fitting at most once a frame', () => {
		const t = setup();
		t.view.start();
		t.runFrames();
		expect(t.sessions.resize).toHaveBeenCalledTimes(1);
		expect(t.sessions.resize).toHaveBeenLastCalledWith('s1', 80, 24);

		t.view.scheduleFit();
		t.view.scheduleFit();
		t.runFrames();
		expect(t.sessions.resize).toHaveBeenCalledTimes(1);

		t.setDims({ cols: 100, rows: 24 });
		t.view.scheduleFit();
		t.view.scheduleFit();
		t.runFrames();
		expect(t.sessions.resize).toHaveBeenCalledTimes(2);
		expect(t.sessions.resize).toHaveBeenLastCalledWith('s1', 100, 24);
	});

	it('writes output a chunk at a time and shows the end once the shell is gone', () => {
		const t = setup();
		t.view.start();
		const h = t.handlers();
		h.output(new Uint8Array([1]));
		h.output(new Uint8Array([2]));
		expect(t.written).toHaveLength(1);
		t.finishWrite();
		expect(t.written).toHaveLength(2);
		h.exit();
		t.finishWrite();
		expect(t.written.at(-1)).toBe(SESSION_ENDED_TEXT);
		t.type('ls\r');
		expect(t.sessions.write).not.toHaveBeenCalled();
		expect(t.view.connected).toBe(false);
	});

	it('sends typing while connected; a torn-down view detaches and drops what was queued', () => {
		const t = setup();
		t.view.start();
		t.type('ls\r');
		expect(t.sessions.write).toHaveBeenCalledWith('s1', 'ls\r');
		t.handlers().output(new Uint8Array([1]));
		t.handlers().output(new Uint8Array([2]));
		t.view.destroy();
		t.finishWrite();
		expect(t.written).toHaveLength(1);
		expect(t.sessions.detach).toHaveBeenCalledWith('s1');
		expect(t.emulator.dispose).toHaveBeenCalled();
	});

	it('an exited session neither fits nor resizes', () => {
		const t = setup({ connected: false });
		t.view.start();
		t.runFrames();
		expect(t.sessions.resize).not.toHaveBeenCalled();
	});
});
