// The Web Browser's side of the core: child web views by label, and the core's browser events.
import { invoke as bridgeInvoke, invokePlugin, listen as bridgeListen } from '$lib/core/bridge';
import { WEB_BROWSER_EVENTS } from './web-browser.constants';
import { classifyUrl, instanceIdOfLabel, webBrowserWebviewLabel, type Rect } from './web-browser.logic';
import { webBrowserSessions, type WebBrowserSessions } from './web-browser-sessions.svelte';

type Unlisten = () => void;

export interface WebBrowserHostDeps {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
	/** Hands an address to the operating system's handler. */
	openExternal(url: string): Promise<unknown>;
}

/** Writes a navigated report into the instance's stored state, wherever the instance lives. */
export type WebBrowserPersistence = (instanceId: string, url: string, title: string) => void;
export type WebBrowserNewWindow = (url: string) => void;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

function urlOf(payload: unknown): string | null {
	return isObject(payload) && typeof payload.url === 'string' ? payload.url : null;
}

export class WebBrowserHost {
	readonly sessions: WebBrowserSessions;
	readonly #deps: WebBrowserHostDeps;
	readonly #webviews = new Set<string>();
	// Instance ids are never reused: a view whose creation ends after its instance went is closed.
	readonly #destroyed = new Set<string>();
	#persist: WebBrowserPersistence | null = null;
	#newWindow: WebBrowserNewWindow | null = null;
	#stopListeners: Unlisten | null = null;

	constructor(deps: WebBrowserHostDeps, sessions: WebBrowserSessions) {
		this.#deps = deps;
		this.sessions = sessions;
	}

	bindWebBrowserPersistence(callback: WebBrowserPersistence): void {
		this.#persist = callback;
	}

	bindWebBrowserNewWindow(callback: WebBrowserNewWindow): void {
		this.#newWindow = callback;
	}

	get listening(): boolean {
		return this.#stopListeners !== null;
	}

	/** Listens to the three browser events, once; a later call keeps the first listeners. */
	startWebBrowserNativeListeners(): void {
		if (this.#stopListeners) return;
		const stops: Unlisten[] = [];
		let stopped = false;
		const add = (event: string, handler: (payload: unknown) => void) => {
			this.#deps
				.listen(event, handler)
				.then((stop) => (stopped ? stop() : stops.push(stop)))
				.catch((err) => console.warn(`Could not listen to ${event}:`, err));
		};
		add(WEB_BROWSER_EVENTS.navigated, (payload) => this.handleNavigated(payload));
		add(WEB_BROWSER_EVENTS.newWindow, (payload) => this.handleNewWindow(payload));
		add(WEB_BROWSER_EVENTS.osUrl, (payload) => this.handleOsUrl(payload));
		this.#stopListeners = () => {
			stopped = true;
			for (const stop of stops.splice(0)) stop();
		};
	}

	stopWebBrowserNativeListeners(): void {
		this.#stopListeners?.();
		this.#stopListeners = null;
	}

	handleNavigated(payload: unknown): void {
		if (!isObject(payload)) return;
		const { label, url, title } = payload;
		if (typeof label !== 'string' || typeof url !== 'string') return;
		const instanceId = instanceIdOfLabel(label);
		if (instanceId === null || this.#destroyed.has(instanceId)) return;
		const reported = typeof title === 'string' ? title : '';
		this.sessions.navigated(instanceId, url, reported);
		this.#persist?.(instanceId, url, reported);
	}

	handleNewWindow(payload: unknown): void {
		const url = urlOf(payload);
		if (url !== null && classifyUrl(url) === 'http') this.#newWindow?.(url);
	}

	handleOsUrl(payload: unknown): void {
		const url = urlOf(payload);
		if (url === null) return;
		const kind = classifyUrl(url);
		if (kind === 'mailto' || kind === 'tel') void this.openExternal(url);
	}

	/** Opens an address with the operating system's handler; a failure is dropped. */
	openExternal(url: string): Promise<void> {
		return this.#deps.openExternal(url).then(
			() => undefined,
			() => undefined
		);
	}

	hasWebBrowserWebview(instanceId: string): boolean {
		return this.#webviews.has(instanceId);
	}

	async ensureWebBrowserWebview(instanceId: string, address: string, bounds: Rect): Promise<void> {
		await this.#deps.invoke('create_web_browser_webview_cmd', {
			label: webBrowserWebviewLabel(instanceId),
			url: address === '' ? null : address,
			...bounds
		});
		if (this.#destroyed.has(instanceId)) {
			await this.#close(instanceId);
			return;
		}
		this.#webviews.add(instanceId);
		this.sessions.ensureHistory(instanceId, address);
	}

	async syncWebBrowserWebviewBounds(instanceId: string, bounds: Rect, visible: boolean): Promise<void> {
		if (!this.#webviews.has(instanceId)) return;
		await this.#deps.invoke('set_web_browser_webview_bounds_cmd', {
			label: webBrowserWebviewLabel(instanceId),
			...bounds,
			visible
		});
	}

	async navigateWebBrowserWebview(instanceId: string, address: string): Promise<void> {
		this.#webviews.add(instanceId);
		this.sessions.ensureHistory(instanceId, address);
		await this.#deps.invoke('navigate_web_browser_webview_cmd', { label: webBrowserWebviewLabel(instanceId), url: address });
	}

	webBrowserGoBack(instanceId: string): Promise<void> {
		return this.#history('web_browser_go_back_cmd', instanceId);
	}

	webBrowserGoForward(instanceId: string): Promise<void> {
		return this.#history('web_browser_go_forward_cmd', instanceId);
	}

	webBrowserReload(instanceId: string): Promise<void> {
		return this.#history('web_browser_reload_cmd', instanceId);
	}

	/** Forgets the instance; its view may already have gone with its window, so errors are dropped. */
	async destroyWebBrowserModuleInstance(instanceId: string): Promise<void> {
		this.#destroyed.add(instanceId);
		this.sessions.forget(instanceId);
		if (this.#webviews.delete(instanceId)) await this.#close(instanceId);
	}

	#close(instanceId: string): Promise<unknown> {
		return this.#deps
			.invoke('destroy_web_browser_webview_cmd', { label: webBrowserWebviewLabel(instanceId) })
			.catch(() => undefined);
	}

	async #history(command: string, instanceId: string): Promise<void> {
		await this.#deps.invoke(command, { label: webBrowserWebviewLabel(instanceId) });
	}
}

export const webBrowserHost = new WebBrowserHost(
	{
		invoke: bridgeInvoke,
		listen: (event, handler) => bridgeListen(event, handler),
		openExternal: (url) => invokePlugin('opener', 'open_url', { url })
	},
	webBrowserSessions
);

/** Handed to the interface shell: ends a removed Web Browser instance's view and history. */
export function destroyWebBrowserModuleInstance(instanceId: string): Promise<void> {
	return webBrowserHost.destroyWebBrowserModuleInstance(instanceId);
}
