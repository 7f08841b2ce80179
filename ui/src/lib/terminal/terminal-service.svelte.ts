// The window's terminal sessions: each one's recent output, kept while no view shows it, and
// the view attached to it, if any.
import {
	invoke as bridgeInvoke,
	listen as bridgeListen,
	listenPrefix,
	onReconnected,
	type Unlisten
} from '$lib/core/bridge';

export const SCROLLBACK_MAX_BYTES = 256 * 1024;

export interface TerminalViewHandlers {
	output(bytes: Uint8Array): void;
	exit(): void;
}

export interface TerminalServiceBridge {
	invoke<T>(name: string, args?: Record<string, unknown>, options?: { keepalive?: boolean }): Promise<T>;
	listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
	/** Every event whose name starts with `prefix`, from the call on. */
	listenPrefix(prefix: string, handler: (event: string, payload: unknown) => void): Unlisten;
	/** Each time the event socket opens again after a drop. */
	onReconnected?(handler: () => void): Unlisten;
}

const OUTPUT_PREFIX = 'terminal_output:';
const EXIT_PREFIX = 'terminal_exit:';
// What a shell may print before its page knows the session id, held at most this much.
const EARLY_MAX_BYTES = SCROLLBACK_MAX_BYTES;
const NOT_FOUND = 'Terminal session not found';

/** A core answer saying the shell can no longer be reached; a network failure is not one. */
function sessionLost(err: unknown): boolean {
	const message = typeof err === 'string' ? err : err instanceof Error ? err.message : '';
	return /^(Terminal session not found|Failed to write to terminal|Failed to flush terminal)/.test(message);
}

interface TerminalSessionRecord {
	id: string;
	moduleInstanceId: string;
	cwd: string;
	exited: boolean;
	chunks: Uint8Array[];
	bytes: number;
	handlers: TerminalViewHandlers | null;
	unlisten: Unlisten[];
	/** The last write sent; the next waits for it, so keystrokes reach the shell in order. */
	input: Promise<unknown>;
}

/** Standard base64 to bytes; never to text, so a character split between events stays whole. */
export function decodeBase64(text: string): Uint8Array {
	const binary = atob(text);
	const bytes = new Uint8Array(binary.length);
	for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
	return bytes;
}

export class TerminalService {
	readonly #bridge: TerminalServiceBridge;
	readonly #sessions = new Map<string, TerminalSessionRecord>();
	readonly #encoder = new TextEncoder();
	// A shell starts writing before the spawn reply names its session: while a spawn runs, events
	// of sessions nobody has subscribed to yet are held here by session id, in order.
	#spawning = 0;
	#stopEarly: Unlisten[] = [];
	#early = new Map<string, { exit: boolean; payload: unknown }[]>();
	#earlyBytes = 0;

	constructor(bridge: TerminalServiceBridge) {
		this.#bridge = bridge;
		bridge.onReconnected?.(() => void this.#recheck());
	}

	/**
	 * Ends the page's shells as it goes (a reload or a closed tab): the core would keep them a
	 * while for a socket that comes back, and this page will not.
	 */
	endOnPageHide(target: Pick<Window, 'addEventListener'>): void {
		target.addEventListener('pagehide', (event) => {
			if ((event as PageTransitionEvent).persisted) return;
			for (const id of this.#sessions.keys()) {
				void this.#bridge.invoke('kill_terminal_cmd', { id }, { keepalive: true }).catch(() => undefined);
			}
		});
	}

	// The core keeps a window's sessions a while after its socket drops; one it no longer has
	// ended while the page was away, and its view says so instead of swallowing keys.
	async #recheck() {
		for (const session of [...this.#sessions.values()]) {
			if (session.exited) continue;
			try {
				await this.#bridge.invoke('write_terminal_cmd', { id: session.id, data: [] });
			} catch (err) {
				if (typeof err === 'string' && err.startsWith(NOT_FOUND)) this.#exit(session);
			}
		}
	}

	/** Starts a session; a failure of the command reaches the caller. */
	async spawn(moduleInstanceId: string, cwd: string, cols: number, rows: number): Promise<string> {
		this.#holdEarlyEvents();
		let id: string;
		let early: { exit: boolean; payload: unknown }[] = [];
		try {
			id = await this.#bridge.invoke<string>('spawn_terminal_cmd', { cwd, cols, rows });
			early = this.#early.get(id) ?? [];
			this.#early.delete(id);
		} finally {
			this.#releaseEarlyEvents();
		}
		const session: TerminalSessionRecord = {
			id,
			moduleInstanceId,
			cwd,
			exited: false,
			chunks: [],
			bytes: 0,
			handlers: null,
			unlisten: [],
			input: Promise.resolve()
		};
		this.#sessions.set(id, session);
		for (const event of early) {
			if (event.exit) this.#exit(session);
			else this.#output(session, event.payload as string);
		}
		// Subscribed before anything else runs, so no event falls between the held ones and these.
		const subscriptions = await Promise.all([
			this.#bridge.listen<string>(`${OUTPUT_PREFIX}${id}`, (payload) => this.#output(session, payload)),
			this.#bridge.listen<unknown>(`${EXIT_PREFIX}${id}`, () => this.#exit(session))
		]);
		if (this.#sessions.get(id) !== session || session.exited) {
			for (const stop of subscriptions) stop();
		} else {
			session.unlisten = subscriptions;
		}
		return id;
	}

	#holdEarlyEvents() {
		if (this.#spawning++ > 0) return;
		const hold = (exit: boolean, prefix: string) => (event: string, payload: unknown) => {
			const id = event.slice(prefix.length);
			if (this.#sessions.has(id)) return;
			const size = typeof payload === 'string' ? payload.length : 0;
			if (this.#earlyBytes + size > EARLY_MAX_BYTES) return;
			this.#earlyBytes += size;
			const held = this.#early.get(id) ?? [];
			held.push({ exit, payload });
			this.#early.set(id, held);
		};
		this.#stopEarly = [
			this.#bridge.listenPrefix(OUTPUT_PREFIX, hold(false, OUTPUT_PREFIX)),
			this.#bridge.listenPrefix(EXIT_PREFIX, hold(true, EXIT_PREFIX))
		];
	}

	#releaseEarlyEvents() {
		if (--this.#spawning > 0) return;
		for (const stop of this.#stopEarly) stop();
		this.#stopEarly = [];
		this.#early.clear();
		this.#earlyBytes = 0;
	}

	/** Replays the kept output to the view, then its end if the shell is gone. */
	attach(id: string, handlers: TerminalViewHandlers): void {
		const session = this.#sessions.get(id);
		if (!session) return;
		session.handlers = handlers;
		for (const chunk of session.chunks) handlers.output(chunk);
		if (session.exited) handlers.exit();
	}

	detach(id: string): void {
		const session = this.#sessions.get(id);
		if (session) session.handlers = null;
	}

	isConnected(id: string): boolean {
		const session = this.#sessions.get(id);
		return session !== undefined && !session.exited;
	}

	has(id: string): boolean {
		return this.#sessions.has(id);
	}

	sessionIds(moduleInstanceId?: string): string[] {
		return [...this.#sessions.values()]
			.filter((s) => moduleInstanceId === undefined || s.moduleInstanceId === moduleInstanceId)
			.map((s) => s.id);
	}

	write(id: string, text: string): Promise<void> {
		const data = Array.from(this.#encoder.encode(text));
		const send = () => this.#bridge.invoke<void>('write_terminal_cmd', { id, data });
		const session = this.#sessions.get(id);
		if (!session) return send();
		const sent = session.input.then(send, send);
		session.input = sent.catch((err) => {
			if (sessionLost(err)) this.#exit(session);
		});
		return sent;
	}

	resize(id: string, cols: number, rows: number): Promise<void> {
		return this.#bridge.invoke('resize_terminal_cmd', { id, cols, rows });
	}

	async kill(id: string): Promise<void> {
		try {
			await this.#bridge.invoke('kill_terminal_cmd', { id });
		} finally {
			const session = this.#sessions.get(id);
			if (session) {
				session.handlers = null;
				for (const stop of session.unlisten) stop();
				session.unlisten = [];
				this.#sessions.delete(id);
			}
		}
	}

	async killByModuleInstance(moduleInstanceId: string): Promise<void> {
		for (const id of this.sessionIds(moduleInstanceId)) {
			try {
				await this.kill(id);
			} catch (err) {
				console.warn('Could not end a terminal session:', err);
			}
		}
	}

	#output(session: TerminalSessionRecord, payload: string) {
		if (typeof payload !== 'string') return;
		const bytes = decodeBase64(payload);
		if (bytes.length === 0) return;
		session.chunks.push(bytes);
		session.bytes += bytes.length;
		// Whole chunks go, oldest first.
		while (session.bytes > SCROLLBACK_MAX_BYTES && session.chunks.length > 0) {
			session.bytes -= session.chunks.shift()!.length;
		}
		session.handlers?.output(bytes);
	}

	#exit(session: TerminalSessionRecord) {
		if (session.exited) return;
		session.exited = true;
		session.handlers?.exit();
		for (const stop of session.unlisten) stop();
		session.unlisten = [];
	}

	/** Kept output of a session, for tests and diagnostics. */
	scrollback(id: string): { chunks: number; bytes: number } | undefined {
		const session = this.#sessions.get(id);
		return session && { chunks: session.chunks.length, bytes: session.bytes };
	}
}

/** The window's one terminal service. */
export const terminalService: TerminalService = new TerminalService({
	invoke: bridgeInvoke,
	listen: bridgeListen,
	listenPrefix: (prefix, handler) => listenPrefix(prefix, (frame) => handler(frame.event, frame.payload())),
	onReconnected
});
if (typeof window !== 'undefined') terminalService.endOnPageHide(window);
