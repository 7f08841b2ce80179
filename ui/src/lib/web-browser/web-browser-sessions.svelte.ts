// The in-memory address histories of every Web Browser instance of this window.
import { applyHistoryNavigated, type WebBrowserHistory } from './web-browser.logic';

export class WebBrowserSessions {
	/** Grows on every change, so the toolbar's Back and Forward read the histories again. */
	revision = $state(0);
	readonly #histories = new Map<string, WebBrowserHistory>();

	get(instanceId: string): WebBrowserHistory | undefined {
		void this.revision;
		return this.#histories.get(instanceId);
	}

	has(instanceId: string): boolean {
		return this.#histories.has(instanceId);
	}

	/** Starts a history at `address` for an instance that has none; an empty address starts nothing. */
	ensureHistory(instanceId: string, address: string): void {
		if (this.#histories.has(instanceId) || address === '') return;
		this.#set(instanceId, { urls: [address], index: 0, title: '' });
	}

	navigated(instanceId: string, url: string, title: string): void {
		this.#set(instanceId, applyHistoryNavigated(this.#histories.get(instanceId), url, title));
	}

	forget(instanceId: string): void {
		if (this.#histories.delete(instanceId)) this.revision++;
	}

	#set(instanceId: string, history: WebBrowserHistory): void {
		this.#histories.set(instanceId, history);
		this.revision++;
	}
}

export const webBrowserSessions = new WebBrowserSessions();
