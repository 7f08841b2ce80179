// The web-browser module's view of its child web views: the "wb-" labels, each instance's
// address history, and the listener that keeps both in step with "web-browser-navigated".

export const WEB_BROWSER_LABEL_PREFIX = 'wb-';
export const WEB_BROWSER_NAVIGATED_EVENT = 'web-browser-navigated';

export interface WebBrowserHistory {
	urls: string[];
	index: number;
	title: string;
}

export interface WebBrowserState {
	url: string;
	title: string;
}

export interface WebBrowserNavigatedPayload {
	label: string;
	url: string;
	title: string;
}

/** The child view's label: "wb-" and the instance id with every character other than ASCII letters, digits, "/", ":", "_" and "-" made "-". */
export function webBrowserLabel(instanceId: string): string {
	return WEB_BROWSER_LABEL_PREFIX + instanceId.replace(/[^A-Za-z0-9/:_-]/g, '-');
}

/** The instance id a label names, or null for a label that is no web-browser view's. */
export function instanceIdOfLabel(label: string): string | null {
	return label.startsWith(WEB_BROWSER_LABEL_PREFIX) ? label.slice(WEB_BROWSER_LABEL_PREFIX.length) : null;
}

function addressOf(url: string): string {
	return url === 'about:blank' ? '' : url;
}

/** The history after a navigation to `url` with `title`; "about:blank" counts as no address. */
export function applyHistoryNavigated(
	history: WebBrowserHistory | undefined,
	url: string,
	title: string
): WebBrowserHistory {
	const address = addressOf(url);
	if (!history) return { urls: address ? [address] : [], index: 0, title };
	const nextTitle = title || history.title;
	const { urls, index } = history;
	if (!address || urls[index] === address) return { urls: [...urls], index, title: nextTitle };
	if (index > 0 && urls[index - 1] === address) return { urls: [...urls], index: index - 1, title: nextTitle };
	if (index + 1 < urls.length && urls[index + 1] === address)
		return { urls: [...urls], index: index + 1, title: nextTitle };
	const kept = urls.slice(0, index + 1);
	kept.push(address);
	return { urls: kept, index: kept.length - 1, title: nextTitle };
}

export function canGoBack(history: WebBrowserHistory | undefined): boolean {
	return !!history && history.index > 0;
}

export function canGoForward(history: WebBrowserHistory | undefined): boolean {
	return !!history && history.index < history.urls.length - 1;
}

/** Where an instance's state is kept: its docked module, or the centre tab showing it. */
export interface WebBrowserStateSlot {
	get(): WebBrowserState | undefined;
	set(state: WebBrowserState): void;
}

export type Unlisten = () => void;

export interface WebBrowserListenerDeps {
	/** The core's events, as the command channel delivers them. */
	listen(event: string, handler: (payload: unknown) => void): Unlisten | Promise<Unlisten>;
	histories: Map<string, WebBrowserHistory>;
	docked(instanceId: string): WebBrowserStateSlot | undefined;
	centerTab(instanceId: string): WebBrowserStateSlot | undefined;
	scheduleLayoutSave(): void;
}

function readPayload(payload: unknown): WebBrowserNavigatedPayload | null {
	if (!payload || typeof payload !== 'object') return null;
	const { label, url, title } = payload as Record<string, unknown>;
	if (typeof label !== 'string' || typeof url !== 'string' || typeof title !== 'string') return null;
	return { label, url, title };
}

/** Handles one "web-browser-navigated" payload. */
export function handleWebBrowserNavigated(deps: WebBrowserListenerDeps, raw: unknown): void {
	const payload = readPayload(raw);
	if (!payload) return;
	const instanceId = instanceIdOfLabel(payload.label);
	if (instanceId === null) return;
	deps.histories.set(instanceId, applyHistoryNavigated(deps.histories.get(instanceId), payload.url, payload.title));
	const store = (slot: WebBrowserStateSlot) => {
		const previous = slot.get();
		slot.set({ url: addressOf(payload.url), title: payload.title || previous?.title || '' });
	};
	const docked = deps.docked(instanceId);
	if (docked) {
		store(docked);
		return;
	}
	const tab = deps.centerTab(instanceId);
	if (tab) {
		store(tab);
		deps.scheduleLayoutSave();
	}
}

let running: { stop: Unlisten } | null = null;

/** Registers the module's listener once; later calls keep the first. Answers how to stop it. */
export function startWebBrowserNativeListeners(deps: WebBrowserListenerDeps): Unlisten {
	if (running) return running.stop;
	let unlisten: Unlisten | null = null;
	let stopped = false;
	const registered = deps.listen(WEB_BROWSER_NAVIGATED_EVENT, (payload) => handleWebBrowserNavigated(deps, payload));
	const settle = (stop: Unlisten) => {
		if (stopped) stop();
		else unlisten = stop;
	};
	if (typeof registered === 'function') settle(registered);
	else void registered.then(settle);
	const stop = () => {
		stopped = true;
		unlisten?.();
		unlisten = null;
		running = null;
	};
	running = { stop };
	return stop;
}
