// A community plug-in's realm: sandboxed frames on the core's frame page, each an opaque origin,
// that hold its code. The host keeps the interface object; frames reach it only through their port.
import { PORT_MESSAGE, RealmChannel } from './realm-protocol';
import { followPlain } from './follow.svelte';

/**
 * The frame page, under the version the build gave it: the core lets the browser keep a versioned
 * page, so the frames of a start ask the core for it once.
 */
export const REALM_PAGE =
	typeof __QUOREX_REALM_PAGE_VERSION__ === 'string' ? `/__quorex/plugin-realm?v=${__QUOREX_REALM_PAGE_VERSION__}` : '/__quorex/plugin-realm';

export interface RealmProviderDescription {
	type: string;
	id: string;
	name: string;
	icon?: string;
	commands?: { id: string; label: string; description?: string; icon?: string; category?: string }[];
	allowedPositions?: string[];
	defaultPosition?: string;
	allowMultiple?: boolean;
	component?: boolean;
}

export interface RealmDefinition {
	id?: unknown;
	name?: unknown;
	version?: unknown;
	hasRuntime: boolean;
	providers: RealmProviderDescription[];
	/** The declared database and settings schemas, as plain data (a migration's step stays in the frame). */
	database?: unknown;
	settings?: unknown;
}

export interface RealmFrame {
	frame: HTMLIFrameElement;
	channel: RealmChannel;
	definition: RealmDefinition;
	dispose(): void;
}

export type RealmCallHandler = (member: string, args: unknown[], from: RealmChannel) => Promise<unknown>;

const LOAD_TIMEOUT_MS = 15_000;

function sandboxedFrame(): HTMLIFrameElement {
	const frame = document.createElement('iframe');
	frame.setAttribute('sandbox', 'allow-scripts');
	frame.setAttribute('referrerpolicy', 'no-referrer');
	return frame;
}

interface LoadingFrame {
	frame: HTMLIFrameElement;
	loaded: Promise<void>;
}

function loadFrame(parent: HTMLElement, frame: HTMLIFrameElement): LoadingFrame {
	frame.className = 'plugin-realm-frame';
	const loaded = new Promise<void>((resolve, reject) => {
		frame.addEventListener('load', () => resolve(), { once: true });
		frame.addEventListener('error', () => reject(new Error('Plugin frame failed to load')), { once: true });
	});
	loaded.catch(() => {});
	frame.src = REALM_PAGE;
	parent.append(frame);
	return { frame, loaded };
}

function hide(frame: HTMLIFrameElement): HTMLIFrameElement {
	frame.hidden = true;
	frame.setAttribute('aria-hidden', 'true');
	frame.tabIndex = -1;
	return frame;
}

/** Hidden frames whose page loads before a plug-in is read: each process starts beside the reads. */
const warm: LoadingFrame[] = [];

/** The prewarm under way: a release ends it. */
let prewarm: { target: number; made: number; done: Promise<void> } | null = null;

/** Settles in a later task, after what is queued now (answers, input, drawing) has run. */
const nextTask = () =>
	new Promise<void>((resolve) => {
		const { port1, port2 } = new MessageChannel();
		port1.onmessage = () => {
			port1.close();
			resolve();
		};
		port2.postMessage(null);
	});

/**
 * Starts loading hidden frames until `count` were made; each holds no code until one is opened in
 * it. The first is made at once, so the frames' process starts beside the window's own work; the
 * others once `urgent` settles (at once without it), all in one task, so their pages load side by
 * side rather than one after another. Settles once the last is made.
 */
export function prewarmRealmFrames(count: number, urgent?: Promise<unknown>): Promise<void> {
	if (prewarm) {
		prewarm.target = Math.max(prewarm.target, count);
		return prewarm.done;
	}
	const run = { target: count, made: warm.length, done: Promise.resolve() };
	prewarm = run;
	const host = realmHost();
	const make = () => {
		warm.push(loadFrame(host, hide(sandboxedFrame())));
		run.made++;
	};
	if (run.made < run.target) make();
	run.done = (async () => {
		if (run.made < run.target) await Promise.resolve(urgent).then(nextTask, nextTask);
		while (prewarm === run && run.made < run.target) make();
		if (prewarm === run) prewarm = null;
	})();
	return run.done;
}

function warmFrame(): LoadingFrame | undefined {
	let next = warm.shift();
	while (next && !next.frame.isConnected) next = warm.shift();
	return next;
}

/** Removes the hidden frames no plug-in took. */
export function releaseWarmRealmFrames(): void {
	prewarm = null;
	for (const { frame } of warm.splice(0)) frame.remove();
}

/**
 * Opens a frame in `parent` (a hidden one already loading when one waits), hands it a port and has
 * it import the verified code. The frame page loads while the code is still being read and checked:
 * nothing is sent to it before `code` settles. Code given as bytes (its UTF-8) is moved to the
 * frame, not copied: they are no longer readable here.
 */
export async function openRealmFrame(
	parent: HTMLElement,
	code: string | Uint8Array<ArrayBuffer> | PromiseLike<string | Uint8Array<ArrayBuffer>>,
	onCall: RealmCallHandler,
	options: { styles?: string | PromiseLike<string>; hidden?: boolean; title?: string; appSettings?: () => object | undefined } = {}
): Promise<RealmFrame> {
	const hiddenHere = options.hidden && parent === hiddenHost;
	const taken = hiddenHere ? warmFrame() : undefined;
	// A frame made here before the prewarm reached it is one the prewarm need not make.
	if (hiddenHere && !taken && prewarm) prewarm.made++;
	const { frame, loaded } = taken ?? loadFrame(parent, options.hidden ? hide(sandboxedFrame()) : sandboxedFrame());
	frame.title = options.title ?? 'Plugin';
	const { port1, port2 } = new MessageChannel();
	const channel = new RealmChannel(port1, onCall);
	let stopFollowing = () => {};
	const dispose = () => {
		stopFollowing();
		channel.close();
		frame.remove();
	};
	try {
		await withTimeout(loaded, 'Plugin frame failed to load');
		// The frame's origin is opaque, so the port goes to "*"; only this frame's window receives it.
		frame.contentWindow!.postMessage({ t: PORT_MESSAGE }, '*', [port2]);
		// The code follows on the port without waiting for the frame's greeting: the port holds it
		// until the frame's page takes the port.
		const greeted = withTimeout(channel.hello, 'Plugin frame did not answer');
		greeted.catch(() => {});
		const [text, styles] = await Promise.all([code, options.styles ?? '']);
		// The five preferences a plug-in reads without waiting, as they stand when the frame opens.
		const appSettings = snapshotAppSettings(options.appSettings);
		const loading =
			typeof text === 'string'
				? channel.request<RealmDefinition>('load', { code: text, styles, appSettings })
				: channel.request<RealmDefinition>('load', { styles, appSettings }, { bytes: text }, [text.buffer]);
		loading.catch(() => {});
		await greeted;
		const definition = await loading;
		// Later changes of those preferences reach the frame, so what it reads stays current.
		if (appSettings)
			stopFollowing = followPlain(
				() => snapshotAppSettings(options.appSettings),
				(next) => void channel.request('appSettings', { appSettings: next }).catch(() => {}),
				appSettings
			);
		return { frame, channel, definition, dispose };
	} catch (err) {
		dispose();
		throw err;
	}
}

const APP_SETTING_KEYS = ['thumbnailsEnabled', 'thumbnailSize', 'thumbnailQuality', 'showHiddenFiles', 'showParentDirectory'];

function snapshotAppSettings(read: (() => object | undefined) | undefined): Record<string, unknown> | null {
	try {
		const source = read?.() as Record<string, unknown> | undefined;
		return source ? Object.fromEntries(APP_SETTING_KEYS.map((k) => [k, source[k]])) : null;
	} catch {
		return null;
	}
}

function withTimeout<T>(promise: Promise<T>, message: string): Promise<T> {
	return new Promise<T>((resolve, reject) => {
		const timer = setTimeout(() => reject(new Error(message)), LOAD_TIMEOUT_MS);
		promise.then(
			(v) => {
				clearTimeout(timer);
				resolve(v);
			},
			(e) => {
				clearTimeout(timer);
				reject(e);
			}
		);
	});
}

let hiddenHost: HTMLElement | null = null;

/** The off-screen holder of the hidden frames, one per active plug-in. */
export function realmHost(): HTMLElement {
	if (hiddenHost?.isConnected) return hiddenHost;
	hiddenHost = document.createElement('div');
	hiddenHost.dataset.pluginRealms = '';
	hiddenHost.style.display = 'none';
	document.body.append(hiddenHost);
	return hiddenHost;
}
