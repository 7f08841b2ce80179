// The one way the interface talks to the core: commands over HTTP, events over a WebSocket.

import { encodedPathOf, mayHoldEncodedPaths, rememberEncodedPaths, withEncodedPaths } from './lossless-paths';

export type EventHandler<T> = (payload: T) => void;
/** `accept` asks a command for another form of its reply, where it has one. */
/** `keepalive` lets a call made while the page unloads outlive it (small bodies only). */
/** `plugin` names the community plug-in a relayed call is made for: the core checks that plug-in's grants. */
export type InvokeOptions = { accept?: string; keepalive?: boolean; plugin?: string };
export type Unlisten = () => void;

const EVENTS_PATH = '/__quorex/events';
export const PLUGIN_HEADER = 'X-Quorex-Plugin';
// A browser tab learns its window label from the token exchange's redirect (a URL fragment)
// and keeps it per tab: cookies are shared by every tab, a reload keeps sessionStorage.
const LABEL_FRAGMENT = '#quorex-label=';
const LABEL_KEY = 'quorex-label';
// The local-file route's key rides beside it (`&quorex-assets=<key>`) and is kept the same way; the
// desktop window's boot record carries it instead.
const ASSET_KEY = 'quorex-assets';
const RETRY_FIRST_MS = 250;
const KEEPALIVE_BODY_LIMIT = 60 * 1024;
const RETRY_MAX_MS = 10_000;
// WebSocket ready states.
const SOCKET_CONNECTING = 0;
const SOCKET_OPEN = 1;

function injected(): Window['__QUOREX__'] {
	return typeof window === 'undefined' ? undefined : window.__QUOREX__;
}

/** Whether this page is the desktop window's, whose shell injects its boot record; a browser tab has none. */
export function inDesktopWindow(): boolean {
	return injected() !== undefined;
}

/** What the page's early start (index.html) asked before this script ran: replies, and the event socket. */
interface EarlyStart {
	// None: what was asked ahead of the checks that allow it was not done; the call goes to the core.
	replies: Map<string, { name: string; args: Record<string, unknown>; reply: Promise<Response | null> }>;
	frames: unknown[];
	socket: WebSocket | null;
}

function earlyStart(): EarlyStart | undefined {
	return typeof window === 'undefined' ? undefined : window.__quorexEarlyStart;
}

const earlyKey = (name: string, accept: string | undefined, body: string) => `${name}\n${accept ?? ''}\n${body}`;

/** The early start's reply to this very call, taken once; later calls go to the core. */
function takeEarlyReply(name: string, body: BodyInit, headers: Record<string, string>): Promise<Response | null> | undefined {
	const early = earlyStart();
	if (!early || typeof body !== 'string' || headers[PLUGIN_HEADER]) return undefined;
	const key = earlyKey(name, headers.Accept, body);
	const entry = early.replies.get(key);
	if (!entry) return undefined;
	early.replies.delete(key);
	return entry.reply;
}

/**
 * Ends the early start once the first rows are drawn: a folder it opened that start-up did not
 * ask for is released, and the frames held since are handed on.
 */
export function settleEarlyStart(release: (path: string) => Promise<unknown>): void {
	const early = earlyStart();
	if (!early) return;
	for (const { name, args, reply } of early.replies.values()) {
		if (name !== 'open_directory_cmd' || typeof args.path !== 'string') continue;
		const path = args.path;
		void reply.then((res) => (res?.ok ? release(path) : undefined)).catch(() => {});
	}
	early.replies.clear();
	bridge.releaseEarlyFrames();
}

function secretHeader(): Record<string, string> {
	const secret = injected()?.secret;
	return secret ? { 'X-Quorex-Secret': secret } : {};
}

function storedTabLabel(): string | undefined {
	try {
		return sessionStorage.getItem(LABEL_KEY) ?? undefined;
	} catch {
		return undefined;
	}
}

/** Keeps a label the redirect carried as this tab's own. */
export function adoptRedirectLabel(): void {
	if (typeof window === 'undefined' || !window.location.hash.startsWith(LABEL_FRAGMENT)) return;
	const carried = new URLSearchParams(window.location.hash.slice(1));
	const label = carried.get(LABEL_KEY) ?? '';
	const assets = carried.get(ASSET_KEY) ?? '';
	try {
		if (label !== '') sessionStorage.setItem(LABEL_KEY, label);
		if (assets !== '') sessionStorage.setItem(ASSET_KEY, assets);
	} catch {
		// no storage: the route still gives the page
	}
}

/** The key the window's own local-file addresses carry; never handed to a plug-in. */
export function localFileKey(): string | undefined {
	const boot = injected()?.assets;
	if (boot) return boot;
	try {
		return sessionStorage.getItem(ASSET_KEY) ?? undefined;
	} catch {
		return undefined;
	}
}

/**
 * Takes the label off the address once the router has written its first entry (it writes the
 * address it started with), so the tab shows its plain route.
 */
export function dropRedirectLabel(): void {
	if (typeof window === 'undefined' || !window.location.hash.startsWith(LABEL_FRAGMENT)) return;
	const { pathname, search } = window.location;
	history.replaceState(history.state, '', pathname + search);
}

function labelFromRoute(): string | undefined {
	if (typeof window === 'undefined') return undefined;
	const path = window.location.pathname;
	if (path.startsWith('/settings')) return 'quorex-settings';
	if (path.startsWith('/author')) return 'quorex-author';
	return undefined;
}

export function windowLabel(): string {
	return injected()?.label || storedTabLabel() || labelFromRoute() || 'main';
}

const UNRESERVED = /[A-Za-z0-9\-_.!~*'()]/;

const ENCODED_BYTE = /^%[0-9A-F]{2}/;

/**
 * Percent-encodes the bytes of a path for an X-Quorex-Path header: its UTF-8 bytes, or the
 * bytes on disk of a path the core gave as lossy text.
 */
export function encodeHeaderPath(path: string): string {
	const encoded = encodedPathOf(path);
	if (encoded !== undefined) return encodeKeepingEscapes(encoded);
	return encodeText(path);
}

// A "path_encoded" form with its other characters encoded too; its escapes stay.
function encodeKeepingEscapes(encoded: string): string {
	let out = '';
	let i = 0;
	while (i < encoded.length) {
		const next = encoded.indexOf('%', i);
		const end = next < 0 ? encoded.length : next;
		out += encodeText(encoded.slice(i, end));
		if (next < 0) break;
		const escape = ENCODED_BYTE.exec(encoded.slice(next, next + 3));
		out += escape ? escape[0] : '%25';
		i = next + (escape ? 3 : 1);
	}
	return out;
}

function encodeText(path: string): string {
	let out = '';
	for (const ch of path) {
		if (UNRESERVED.test(ch)) {
			out += ch;
			continue;
		}
		// TextEncoder turns a lone surrogate into U+FFFD where encodeURIComponent would throw.
		for (const byte of new TextEncoder().encode(ch)) {
			out += '%' + byte.toString(16).toUpperCase().padStart(2, '0');
		}
	}
	return out;
}

function errorFromBody(text: string, status: number): string {
	if (text !== '') {
		try {
			const parsed: unknown = JSON.parse(text);
			if (typeof parsed === 'string') return parsed;
		} catch {
			// not JSON: the text itself is the message
		}
		return text;
	}
	return `HTTP ${status}`;
}

const utf8 = new TextDecoder();

async function readReply<T>(res: Response): Promise<T> {
	const type = (res.headers.get('content-type') ?? '').toLowerCase();
	if (!res.ok) throw errorFromBody(await res.text(), res.status);
	if (type.startsWith('application/octet-stream')) return (await res.arrayBuffer()) as T;
	// Decoded in one go: `text()` decodes each chunk as it arrives, in tasks on the page's thread
	// that cost a large reply several times as much.
	const text = utf8.decode(await res.arrayBuffer());
	if (text === '') return undefined as T;
	if (type.startsWith('application/json') || type === '') {
		let parsed: T;
		try {
			parsed = JSON.parse(text) as T;
		} catch {
			throw `Malformed reply from the core: ${text.slice(0, 200)}`;
		}
		if (mayHoldEncodedPaths(text)) rememberEncodedPaths(parsed);
		return parsed;
	}
	return text as T;
}

function messageOf(err: unknown): string {
	if (typeof err === 'string') return err;
	if (err instanceof Error) return err.message;
	return String(err);
}

function isNotFound(message: string): boolean {
	return /not found/i.test(message) || message === 'HTTP 404';
}

// The head of a frame as the core writes it: {"event":"<name>","payload":<payload>}.
const FRAME_HEAD = /^\{"event":("(?:[^"\\]|\\.)*"),"payload":/;
const JSON_STRING = /^"(?:[^"\\]|\\.)*"/;

/**
 * One event frame, read lazily: its name and the payload's first field can be read from the text
 * without parsing it, and the payload is parsed on first use.
 */
export class EventFrame<T = unknown> {
	#parsed = false;
	#payload: T | undefined;

	constructor(
		readonly event: string,
		readonly text: string,
		private readonly payloadAt: number
	) {}

	/** The payload's first field when it is the string under `key`; undefined otherwise. */
	leadingString(key: string): string | undefined {
		if (this.payloadAt < 0) return undefined;
		const prefix = '{' + JSON.stringify(key) + ':';
		if (!this.text.startsWith(prefix, this.payloadAt)) return undefined;
		const token = JSON_STRING.exec(this.text.slice(this.payloadAt + prefix.length, this.payloadAt + prefix.length + 65_536));
		if (!token) return undefined;
		try {
			return JSON.parse(token[0]) as string;
		} catch {
			return undefined;
		}
	}

	/** The parsed payload; throws MalformedFrame when the frame is not JSON. */
	payload(): T {
		if (!this.#parsed) {
			try {
				this.#payload = (JSON.parse(this.text) as { payload: T }).payload;
				if (mayHoldEncodedPaths(this.text)) rememberEncodedPaths(this.#payload);
			} catch (err) {
				throw new MalformedFrame(String(err));
			}
			this.#parsed = true;
		}
		return this.#payload as T;
	}
}

export class MalformedFrame extends Error {}

/** The frame of a text, its name read from the head when the core wrote it; null when unreadable. */
function frameOf(text: string): EventFrame | null {
	const head = FRAME_HEAD.exec(text.slice(0, 1024));
	if (head) {
		try {
			return new EventFrame(JSON.parse(head[1]) as string, text, head[0].length);
		} catch {
			return null;
		}
	}
	// Another writer's form: parse it all.
	let msg: { event?: unknown; payload?: unknown };
	try {
		msg = JSON.parse(text);
	} catch {
		return null;
	}
	return typeof msg?.event === 'string' ? new EventFrame(msg.event, text, -1) : null;
}

type FrameHandler = (frame: EventFrame) => void;
type Subscription = { handlers: Set<FrameHandler>; ready: Promise<void> };

/** Holds the event socket and the event subscriptions of one page. */
export class Bridge {
	private subscriptions = new Map<string, Subscription>();
	// Page-side handlers for every event whose name starts with a prefix.
	private prefixHandlers = new Set<{ prefix: string; handler: FrameHandler }>();
	// Listen/unlisten calls for one event name go out in order.
	private queues = new Map<string, Promise<unknown>>();
	private socket: WebSocket | null = null;
	// Settles when the socket last made opens or fails to: the core sends an event only to the
	// sockets open when it is sent.
	private opening: Promise<void> = Promise.resolve();
	private retryMs = RETRY_FIRST_MS;
	private retryTimer: ReturnType<typeof setTimeout> | null = null;
	private closed = false;
	// The core releases a window's folders when its last event socket closes; after a socket that
	// was open drops, the next one to open tells these handlers so they can take them up again.
	private reconnectedHandlers = new Set<() => void>();
	private wasOpen = false;
	// Frames of the early start's socket, held until its folder's reply is taken (or start-up ends).
	private heldFrames: unknown[] | null = null;
	private earlyReleased = false;

	async invoke<T>(name: string, args?: Record<string, unknown>, options: InvokeOptions = {}): Promise<T> {
		const headers: Record<string, string> = { 'Content-Type': 'application/json' };
		if (options.accept) headers.Accept = options.accept;
		if (options.plugin) headers[PLUGIN_HEADER] = options.plugin;
		const body = JSON.stringify(withEncodedPaths(args ?? {}));
		// Browsers refuse keepalive bodies past 64 KiB; a larger one goes as a plain call.
		const keepalive = options.keepalive === true && new TextEncoder().encode(body).byteLength <= KEEPALIVE_BODY_LIMIT;
		return this.send<T>(name, body, headers, keepalive);
	}

	async invokeRaw<T>(
		name: string,
		bytes: Uint8Array | ArrayBuffer,
		headers: Record<string, string> = {}
	): Promise<T> {
		return this.send<T>(name, bytes as BodyInit, {
			...headers,
			'Content-Type': 'application/octet-stream'
		});
	}

	invokePlugin<T>(plugin: string, command: string, args?: Record<string, unknown>): Promise<T> {
		return this.invoke<T>(`plugin:${plugin}|${command}`, args);
	}

	private async send<T>(name: string, body: BodyInit, headers: Record<string, string>, keepalive = false): Promise<T> {
		let res: Response;
		const early = takeEarlyReply(name, body, headers);
		try {
			res =
				(early && (await early)) ||
				(await fetch('/ipc/' + encodeURIComponent(name), {
					method: 'POST',
					headers: { ...headers, ...secretHeader() },
					body,
					credentials: 'same-origin',
					...(keepalive ? { keepalive: true } : {})
				}));
		} catch (err) {
			throw messageOf(err);
		} finally {
			// Changes of the folder opened early reach its listing once the caller holds the reply.
			if (early && name === 'open_directory_cmd') this.releaseEarlyFrames();
		}
		return readReply<T>(res);
	}

	/** Resolves once an event the core sends reaches the handler: registered, and the socket open (or failed). */
	listen<T>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
		return this.listenFrames<T>(event, (frame) => handler(frame.payload()));
	}

	/** Like `listen`, with the frame unparsed: a handler may skip it, or parse only the newest of many. */
	async listenFrames<T>(event: string, handler: (frame: EventFrame<T>) => void): Promise<Unlisten> {
		const own = handler as FrameHandler;
		let sub = this.subscriptions.get(event);
		if (!sub) {
			sub = { handlers: new Set(), ready: this.enqueue(event, () => this.register(event)) };
			this.subscriptions.set(event, sub);
		}
		sub.handlers.add(own);
		this.connect();
		try {
			await sub.ready;
		} catch (err) {
			this.drop(event, sub, own, false);
			throw err;
		}
		await this.opening;
		let active = true;
		const current = sub;
		return () => {
			if (!active) return;
			active = false;
			this.drop(event, current, own, true);
		};
	}

	/**
	 * Hands the handler every frame whose event name starts with `prefix`, from this call on, with
	 * no registration in the core: for names not known yet, such as those of a session being made.
	 */
	listenPrefix(prefix: string, handler: (frame: EventFrame) => void): Unlisten {
		const entry = { prefix, handler };
		this.prefixHandlers.add(entry);
		this.connect();
		return () => {
			this.prefixHandlers.delete(entry);
		};
	}

	/** Calls the handler each time the event socket opens again after an open one dropped. */
	onReconnected(handler: () => void): Unlisten {
		this.reconnectedHandlers.add(handler);
		return () => {
			this.reconnectedHandlers.delete(handler);
		};
	}

	emit(event: string, payload?: unknown): Promise<void> {
		return this.invokePlugin('event', 'emit', { event, payload });
	}

	emitTo(target: string, event: string, payload?: unknown): Promise<void> {
		return this.invokePlugin('event', 'emit_to', { target, event, payload });
	}

	/** Stops reconnecting and closes the socket. */
	close(): void {
		this.closed = true;
		if (this.retryTimer) clearTimeout(this.retryTimer);
		this.retryTimer = null;
		this.socket?.close();
		this.socket = null;
	}

	private async register(event: string): Promise<void> {
		try {
			await this.invokePlugin('event', 'listen', { event });
		} catch (err) {
			const message = messageOf(err);
			if (!isNotFound(message)) throw message;
		}
	}

	private drop(event: string, sub: Subscription, handler: FrameHandler, unregister: boolean) {
		sub.handlers.delete(handler);
		if (sub.handlers.size > 0 || this.subscriptions.get(event) !== sub) return;
		this.subscriptions.delete(event);
		if (!unregister) return;
		this.enqueue(event, () => this.invokePlugin('event', 'unlisten', { event })).catch((err) =>
			console.warn(`Could not stop listening to ${event}:`, messageOf(err))
		);
	}

	private enqueue<T>(event: string, task: () => Promise<T>): Promise<T> {
		const next = (this.queues.get(event) ?? Promise.resolve()).catch(() => undefined).then(task);
		this.queues.set(event, next);
		return next;
	}

	/**
	 * Hands on the frames held since the early start: a frame about the folder it opened waits for
	 * that folder's reply to be taken, so the listing it changes is there to take it. Afterwards
	 * frames go to their handlers as they come.
	 */
	releaseEarlyFrames(): void {
		this.earlyReleased = true;
		const held = this.heldFrames;
		this.heldFrames = null;
		for (const data of held ?? []) this.dispatch(data);
	}

	/** The early start's socket, when it is open or opening: taken over with the frames it heard. */
	private adoptEarlySocket(): boolean {
		const early = earlyStart();
		const socket = early?.socket;
		if (!early || !socket) return false;
		early.socket = null;
		if (socket.readyState !== SOCKET_OPEN && socket.readyState !== SOCKET_CONNECTING) return false;
		this.heldFrames = early.frames;
		early.frames = [];
		this.watch(socket, socket.readyState === SOCKET_OPEN);
		if (this.earlyReleased) this.releaseEarlyFrames();
		return true;
	}

	private connect(): void {
		if (this.socket || this.closed || typeof WebSocket === 'undefined') return;
		if (this.adoptEarlySocket()) return;
		const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
		const secret = injected()?.secret;
		const url = `${scheme}://${location.host}${EVENTS_PATH}`;
		this.watch(secret ? new WebSocket(url, [`quorex.${secret}`]) : new WebSocket(url), false);
	}

	private watch(socket: WebSocket, isOpen: boolean): void {
		this.socket = socket;
		let settle!: () => void;
		this.opening = new Promise<void>((resolve) => (settle = resolve));
		const onOpen = () => {
			settle();
			this.retryMs = RETRY_FIRST_MS;
			const again = this.wasOpen;
			this.wasOpen = true;
			if (again) this.notifyReconnected();
		};
		socket.onopen = onOpen;
		if (isOpen) onOpen();
		socket.onerror = null;
		socket.onmessage = (msg) => {
			if (this.heldFrames && this.socket === socket) this.heldFrames.push(msg.data);
			else this.dispatch(msg.data);
		};
		socket.onclose = () => {
			settle();
			if (this.socket !== socket) return;
			this.socket = null;
			this.scheduleReconnect();
		};
	}

	private scheduleReconnect(): void {
		if (this.closed || this.retryTimer) return;
		const delay = this.retryMs;
		this.retryMs = Math.min(this.retryMs * 2, RETRY_MAX_MS);
		this.retryTimer = setTimeout(() => {
			this.retryTimer = null;
			this.connect();
		}, delay);
	}

	private notifyReconnected(): void {
		for (const handler of [...this.reconnectedHandlers]) {
			try {
				handler();
			} catch (err) {
				console.error('Reconnection handler failed:', err);
			}
		}
	}

	// A frame for an event nobody here listens to is dropped unparsed: a folder's change can be
	// tens of megabytes.
	private dispatch(data: unknown): void {
		if (typeof data !== 'string') return;
		const frame = frameOf(data);
		if (!frame) return;
		const sub = this.subscriptions.get(frame.event);
		const handlers = sub ? [...sub.handlers] : [];
		for (const entry of this.prefixHandlers) if (frame.event.startsWith(entry.prefix)) handlers.push(entry.handler);
		for (const handler of handlers) {
			try {
				handler(frame);
			} catch (err) {
				if (err instanceof MalformedFrame) return;
				console.error(`Handler for ${frame.event} failed:`, err);
			}
		}
	}
}

const bridge = new Bridge();

adoptRedirectLabel();

export const invoke = bridge.invoke.bind(bridge) as Bridge['invoke'];
export const invokeRaw = bridge.invokeRaw.bind(bridge) as Bridge['invokeRaw'];
export const invokePlugin = bridge.invokePlugin.bind(bridge) as Bridge['invokePlugin'];
export const listen = bridge.listen.bind(bridge) as Bridge['listen'];
export const onReconnected = bridge.onReconnected.bind(bridge) as Bridge['onReconnected'];
export const listenFrames = bridge.listenFrames.bind(bridge) as Bridge['listenFrames'];
export const listenPrefix = bridge.listenPrefix.bind(bridge) as Bridge['listenPrefix'];
export const emit = bridge.emit.bind(bridge) as Bridge['emit'];
export const emitTo = bridge.emitTo.bind(bridge) as Bridge['emitTo'];
