// How the rest of the window opens web pages: an empty browser, a typed or clicked address, and
// where a page's reported address and title are stored.
import { isWebBrowserModuleType, WEB_BROWSER_MODULE_ID } from './web-browser.constants';
import {
	classifyUrl,
	defaultWebBrowserState,
	navigatedState,
	normalizeWebBrowserState,
	parseSubmittedHttpUrl,
	urlsMatch,
	visitDisposition,
	type WebBrowserState
} from './web-browser.logic';
import { webBrowserHost, type WebBrowserHost } from './web-browser-host';
import { webBrowserEnvironment, type WebBrowserEnvironment } from './web-browser-environment';

export type { WebBrowserDockLocation, WebBrowserEnvironment } from './web-browser-environment';

export class WebBrowserOpener {
	readonly #env: WebBrowserEnvironment;
	readonly #host: WebBrowserHost;
	#bound = false;

	constructor(env: WebBrowserEnvironment, host: WebBrowserHost) {
		this.#env = env;
		this.#host = host;
	}

	get environment(): WebBrowserEnvironment {
		return this.#env;
	}

	bind(): void {
		if (this.#bound) return;
		this.#bound = true;
		this.#host.bindWebBrowserPersistence((id, url, title) => this.writeState(id, url, title));
		this.#host.bindWebBrowserNewWindow((url) => void this.openUserAuthoredUrl(url));
		this.#host.startWebBrowserNativeListeners();
	}

	/** Stores a navigated report in the docked instance, else in the center tab (and saves the Layout). */
	writeState(instanceId: string, url: string, title: string): void {
		const { docks, center } = this.#env;
		const docked = docks.findModule(instanceId);
		if (docked) {
			docks.updateModuleState(instanceId, navigatedState(docked.instance.state, url, title));
			return;
		}
		const tab = center.tabsArray.find((t) => t.moduleInstance?.id === instanceId);
		if (!tab) return;
		tab.updateModuleState(navigatedState(tab.moduleInstance!.state, url, title));
		center.scheduleLayoutSave();
	}

	async openEmpty(): Promise<void> {
		this.bind();
		await this.#env.center.centerTabs.open(WEB_BROWSER_MODULE_ID, defaultWebBrowserState(), { forceNew: true });
	}

	/** Mail and telephone addresses go to the system; a web address focuses the instance showing it, or opens one. */
	async openUserAuthoredUrl(text: string): Promise<void> {
		this.bind();
		const trimmed = text.trim();
		if (trimmed === '') return;
		const disposition = visitDisposition(trimmed);
		if (disposition === 'os') {
			await this.#env.openExternal(trimmed).catch(() => undefined);
			return;
		}
		if (disposition === 'rejected') return;
		const address = classifyUrl(trimmed) === 'http' ? trimmed : parseSubmittedHttpUrl(trimmed);
		if (address === null) return;
		if (this.#focusShowing(address)) return;
		const state: WebBrowserState = { url: address, title: '' };
		await this.#env.center.centerTabs.open(WEB_BROWSER_MODULE_ID, state);
	}

	#focusShowing(address: string): boolean {
		const { docks, center } = this.#env;
		const shows = (state: unknown) => urlsMatch(normalizeWebBrowserState(state).url, address);
		const docked = docks.findModulesByType(WEB_BROWSER_MODULE_ID).find((l) => shows(l.instance.state));
		if (docked) {
			if (docks.layout.panels[docked.position].collapsed) docks.setPanelCollapsed(docked.position, false);
			docks.setActiveModule(docked.position, docked.instance.id, docked.groupId);
			return true;
		}
		const tab = center.tabsArray.find(
			(t) => t.moduleInstance !== undefined && isWebBrowserModuleType(t.moduleInstance.type) && shows(t.moduleInstance.state)
		);
		if (!tab) return false;
		center.switchToTab(tab.id);
		return true;
	}
}

let opener: WebBrowserOpener | null = null;

/** The opener of the window's environment, made when the Web Browser's code is first used. */
function currentOpener(): WebBrowserOpener | null {
	const env = webBrowserEnvironment();
	if (env === null) return null;
	if (opener?.environment !== env) opener = new WebBrowserOpener(env, webBrowserHost);
	return opener;
}

/** Binds the module to this window: stored state follows the pages, and the core's events are heard. */
export function bindWebBrowserToCore(): void {
	currentOpener()?.bind();
}

export function openEmptyWebBrowser(): Promise<void> {
	return currentOpener()?.openEmpty() ?? Promise.resolve();
}

export function openUserAuthoredUrl(text: string): Promise<void> {
	return currentOpener()?.openUserAuthoredUrl(text) ?? Promise.resolve();
}
