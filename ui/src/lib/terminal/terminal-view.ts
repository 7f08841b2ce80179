// One emulator showing one session: typed input goes to the shell, output is written a chunk
// at a time, and the size follows the panel.
import type { TerminalService } from './terminal-service.svelte';

export const SESSION_ENDED_TEXT = '\r\n\x1b[2;90m[Terminal session ended]\x1b[0m';

export interface EmulatorLike {
	write(data: Uint8Array | string, callback?: () => void): void;
	onData(handler: (text: string) => void): { dispose(): void };
	focus(): void;
	dispose(): void;
}

export interface FitterLike {
	fit(): void;
	proposeDimensions(): { cols: number; rows: number } | undefined;
}

export interface AnimationFrames {
	request(callback: () => void): number;
	cancel(handle: number): void;
}

type Sessions = Pick<TerminalService, 'attach' | 'detach' | 'isConnected' | 'write' | 'resize'>;

const browserFrames: AnimationFrames = {
	request: (callback) => requestAnimationFrame(() => callback()),
	cancel: (handle) => cancelAnimationFrame(handle)
};

export class TerminalViewController {
	readonly #sessions: Sessions;
	readonly #sessionId: string;
	readonly #emulator: EmulatorLike;
	readonly #fitter: FitterLike;
	readonly #frames: AnimationFrames;
	#connected = false;
	#destroyed = false;
	#fitFrame: number | null = null;
	#focusFrame: number | null = null;
	#lastSent: { cols: number; rows: number } | null = null;
	#queue: (Uint8Array | string)[] = [];
	#writing = false;
	#input: { dispose(): void } | null = null;
	readonly #onEnded: () => void;

	constructor(options: {
		sessions: Sessions;
		sessionId: string;
		emulator: EmulatorLike;
		fitter: FitterLike;
		frames?: AnimationFrames;
		/** The session's shell is gone; the panel offers a new one. */
		onEnded?: () => void;
	}) {
		this.#sessions = options.sessions;
		this.#sessionId = options.sessionId;
		this.#emulator = options.emulator;
		this.#fitter = options.fitter;
		this.#frames = options.frames ?? browserFrames;
		this.#onEnded = options.onEnded ?? (() => {});
	}

	get connected(): boolean {
		return this.#connected;
	}

	start(): void {
		this.#input = this.#emulator.onData((text) => {
			if (this.#connected) this.#sessions.write(this.#sessionId, text).catch(() => undefined);
		});
		try {
			this.#sessions.attach(this.#sessionId, {
				output: (bytes) => this.#enqueue(bytes),
				exit: () => {
					this.#connected = false;
					this.#enqueue(SESSION_ENDED_TEXT);
					if (!this.#destroyed) this.#onEnded();
				}
			});
		} catch (err) {
			this.#enqueue(`\x1b[31mFailed to attach terminal: ${err instanceof Error ? err.message : String(err)}\x1b[0m`);
			return;
		}
		if (this.#destroyed) {
			this.#sessions.detach(this.#sessionId);
			return;
		}
		this.#connected = this.#sessions.isConnected(this.#sessionId);
		this.#focusFrame = this.#frames.request(() => {
			this.#focusFrame = null;
			this.#emulator.focus();
			this.fitNow();
		});
	}

	/** Fits on the next frame; several requests in one frame fit once. */
	scheduleFit(): void {
		if (this.#destroyed || this.#fitFrame !== null) return;
		this.#fitFrame = this.#frames.request(() => {
			this.#fitFrame = null;
			this.fitNow();
		});
	}

	/** Fits the emulator to its box and tells the shell when the cell count changed. */
	fitNow(): void {
		if (this.#destroyed || !this.#connected) return;
		const proposed = this.#fitter.proposeDimensions();
		if (!proposed || !(proposed.cols > 0) || !(proposed.rows > 0)) return;
		this.#fitter.fit();
		const { cols, rows } = proposed;
		if (this.#lastSent?.cols === cols && this.#lastSent?.rows === rows) return;
		this.#lastSent = { cols, rows };
		this.#sessions.resize(this.#sessionId, cols, rows).catch(() => undefined);
	}

	destroy(): void {
		if (this.#destroyed) return;
		this.#destroyed = true;
		this.#input?.dispose();
		if (this.#fitFrame !== null) this.#frames.cancel(this.#fitFrame);
		if (this.#focusFrame !== null) this.#frames.cancel(this.#focusFrame);
		this.#queue = [];
		this.#sessions.detach(this.#sessionId);
		this.#emulator.dispose();
	}

	// The next chunk goes in once the emulator has taken the one before.
	#enqueue(data: Uint8Array | string) {
		if (this.#destroyed) return;
		this.#queue.push(data);
		this.#pump();
	}

	#pump() {
		if (this.#writing || this.#destroyed) return;
		const next = this.#queue.shift();
		if (next === undefined) return;
		this.#writing = true;
		this.#emulator.write(next, () => {
			this.#writing = false;
			this.#pump();
		});
	}
}
