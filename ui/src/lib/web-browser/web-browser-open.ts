// How the rest of the window opens web pages: an empty browser, a typed or clicked address, and
// where a page's reported address and title are stored.
import type { DockPosition, ModuleInstance } from '$lib/layout/deps';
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

export interface WebBrowserDockLocation {
	instance: ModuleInstance;
	position: DockPosition;
	groupId: string;
}

/** The parts of the dock manager and the center the Web Browser uses. */
export interface WebBrowserEnvironment {
	docks: {
		readonly layout: { panels: Record<DockPosition, { collapsed?: boolean }> };
		findModule(id: string): WebBrowserDockLocation | undefined;
		/** In dock order. */
		findModulesByType(type: string): WebBrowserDockLocation[];
		updateModuleState(id: string, state: unknown): void;
		setPanelCollapsed(position: DockPosition, collapsed: boolean): void;
		setActiveModule(position: DockPosition, id: string, groupId?: string): void;
	};
	center: {
		readonly tabsArray: readonly {
			readonly id: string;
			readonly moduleInstance?: ModuleInstance;
			updateModuleState(state: unknown): void;
		}[];
		switchToTab(tabId: string): void;
		scheduleLayoutSave(): void;
		readonly centerTabs: {
			open(moduleType: string, state: unknown, options?: { forceNew?: boolean }): Promise<unknown>;
		};
	};
	/** Hands an address to the operating system's handler. */
	openExternal(url: string): Promise<unknown>;
}

export class WebBrowserOpener {
	readonly #env: WebBrowserEnvironment;
	readonly #host: WebBrowserHost;
	#bound = false;

	constructor(env: WebBrowserEnvironment, host: WebBrowserHost) {
		this.#env = env;
		this.#host = host;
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

/** Set by the window once its docks and center exist. */
export function provideWebBrowserEnvironment(env: WebBrowserEnvironment, host: WebBrowserHost = webBrowserHost): WebBrowserOpener {
	opener = new WebBrowserOpener(env, host);
	return opener;
}

/** Binds the module to this window: stored state follows the pages, and the core's events are heard. */
export function bindWebBrowserToCore(): void {
	opener?.bind();
}

export function openEmptyWebBrowser(): Promise<void> {
	return opener?.openEmpty() ?? Promise.resolve();
}

export function openUserAuthoredUrl(text: string): Promise<void> {
	return opener?.openUserAuthoredUrl(text) ?? Promise.resolve();
}
