// The tabs of each terminal module instance, each bound to one session of the terminal service.
import { terminalService, type TerminalService } from './terminal-service.svelte';

export const INITIAL_COLS = 80;
export const INITIAL_ROWS = 24;

export interface TerminalSessionTab {
	id: string;
	sessionId: string;
	label: string;
	cwd: string;
}

export interface TerminalModuleTabState {
	tabs: TerminalSessionTab[];
	activeTabId: string | null;
}

type Sessions = Pick<TerminalService, 'spawn' | 'kill' | 'killByModuleInstance'>;

/** The folder's last component, or the whole path when it has none. */
export function terminalTabLabel(cwd: string): string {
	const parts = cwd.split('/').filter((p) => p !== '');
	return parts.at(-1) ?? cwd;
}

/** The tab with the active id, else the first. */
export function activeTerminalTab(state: TerminalModuleTabState): TerminalSessionTab | undefined {
	return state.tabs.find((t) => t.id === state.activeTabId) ?? state.tabs[0];
}

export class TerminalModuleManager {
	readonly #sessions: Sessions;
	readonly #makeId: () => string;
	readonly #states = new Map<string, TerminalModuleTabState>();
	readonly #initial = new Map<string, Promise<void>>();
	readonly #listeners = new Set<(instanceId: string) => void>();

	constructor(sessions: Sessions = terminalService, makeId: () => string = () => crypto.randomUUID()) {
		this.#sessions = sessions;
		this.#makeId = makeId;
	}

	getState(instanceId: string): TerminalModuleTabState {
		let state = this.#states.get(instanceId);
		if (!state) {
			state = { tabs: [], activeTabId: null };
			this.#states.set(instanceId, state);
		}
		return state;
	}

	/** Calls `listener` with the instance whose tabs changed. */
	subscribe(listener: (instanceId: string) => void): () => void {
		this.#listeners.add(listener);
		return () => this.#listeners.delete(listener);
	}

	/** One tab for an instance that has none; two mounts at once make one. */
	ensureInitialTab(instanceId: string, cwd: string): Promise<void> {
		if (this.getState(instanceId).tabs.length > 0) return Promise.resolve();
		let pending = this.#initial.get(instanceId);
		if (!pending) {
			pending = this.createTab(instanceId, cwd)
				.then(() => undefined)
				.finally(() => this.#initial.delete(instanceId));
			this.#initial.set(instanceId, pending);
		}
		return pending;
	}

	/** Spawns a session in `cwd` and appends its tab as the active one; a failed spawn changes nothing. */
	async createTab(instanceId: string, cwd: string): Promise<TerminalSessionTab> {
		const tab = await this.#spawnTab(instanceId, cwd);
		const state = this.getState(instanceId);
		this.#set(instanceId, { tabs: [...state.tabs, tab], activeTabId: tab.id });
		return tab;
	}

	setActiveTab(instanceId: string, tabId: string): void {
		const state = this.getState(instanceId);
		if (!state.tabs.some((t) => t.id === tabId)) return;
		this.#set(instanceId, { ...state, activeTabId: tabId });
	}

	/** The last tab is replaced by a new one in `cwd` before its session ends, so the module is never empty. */
	async closeTab(instanceId: string, tabId: string, cwd: string): Promise<void> {
		const state = this.getState(instanceId);
		const tab = state.tabs.find((t) => t.id === tabId);
		if (!tab) return;
		if (state.tabs.length === 1) {
			const replacement = await this.#spawnTab(instanceId, cwd);
			await this.#sessions.kill(tab.sessionId).catch((err) => console.warn('Could not end a terminal session:', err));
			this.#set(instanceId, { tabs: [replacement], activeTabId: replacement.id });
			return;
		}
		await this.#sessions.kill(tab.sessionId).catch((err) => console.warn('Could not end a terminal session:', err));
		const now = this.getState(instanceId);
		const tabs = now.tabs.filter((t) => t.id !== tabId);
		const wasActive = activeTerminalTab(now)?.id === tabId;
		this.#set(instanceId, { tabs, activeTabId: wasActive ? (tabs[0]?.id ?? null) : now.activeTabId });
	}

	/** Ends every session of the instance and forgets its tabs. */
	async destroyInstance(instanceId: string): Promise<void> {
		await this.#initial.get(instanceId)?.catch(() => undefined);
		await this.#sessions.killByModuleInstance(instanceId);
		this.#states.delete(instanceId);
		this.#notify(instanceId);
	}

	async #spawnTab(instanceId: string, cwd: string): Promise<TerminalSessionTab> {
		const sessionId = await this.#sessions.spawn(instanceId, cwd, INITIAL_COLS, INITIAL_ROWS);
		return { id: this.#makeId(), sessionId, label: terminalTabLabel(cwd), cwd };
	}

	#set(instanceId: string, state: TerminalModuleTabState) {
		this.#states.set(instanceId, state);
		this.#notify(instanceId);
	}

	#notify(instanceId: string) {
		for (const listener of [...this.#listeners]) listener(instanceId);
	}
}

export const terminalModuleManager = new TerminalModuleManager();

/** Handed to the interface shell: ends a removed terminal module's sessions. */
export function destroyTerminalModuleInstance(instanceId: string): Promise<void> {
	return terminalModuleManager.destroyInstance(instanceId);
}
