// The window's docks and center as the Web Browser uses them, set by the window before the browser's
// code loads (with its first use).
import type { DockPosition, ModuleInstance } from '$lib/layout/deps';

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

let provided: WebBrowserEnvironment | null = null;

/** Set by the window once its docks and center exist. */
export function provideWebBrowserEnvironment(env: WebBrowserEnvironment): void {
	provided = env;
}

export const webBrowserEnvironment = (): WebBrowserEnvironment | null => provided;
