// One pane's current folder, back and forward history, and the steps every navigation runs.
import { isFilesystemRoot, normalizePath, parentDir } from 'brenmoor-ui';
import { startTrace, waitPaint, type Perf, type PerfTrace } from '$lib/app/debug/perf';
import { navigationTracePerf } from './navigation-trace';
import { isDevelopmentBuild } from '$lib/app/build-flags';

export const NAVIGATION_CHANGED_EVENT = 'core.navigation.changed';

/** The session values a navigation reads and writes. */
export interface NavigationSession {
	ready?(): Promise<void>;
	readonly lastExplorerPath: string;
	readonly lastSelectedPath: string;
	setLastExplorerPath(path: string): Promise<void> | void;
}

/** What the navigation asks of its pane; every step but the listing load is optional. */
export interface NavigationPane {
	readonly id: string;
	/** True when the pane is pinned elsewhere and has sent the path on; the navigation then stops. */
	redirectPinnedNavigation(path: string): boolean;
	/** Closes the view configuration, sort-and-filter and general options panels. */
	closeNavigationPanels?(): void;
	/** After the path changed: an active search closes; an open one without hits follows the folder. */
	followSearch?(): void;
	/** Shows the listing as pending before the path changes. */
	beginPendingListing?(): void;
	/**
	 * Ends the pending state a run began, on every path: a folder whose listing never came shows
	 * its error, or nothing, never the rows of the folder before.
	 */
	endPendingListing?(path: string, error?: string): void;
	bindSavedViews?(path: string): Promise<void> | void;
	bindRestoredFolder?(path: string): Promise<void> | void;
	/** Asks for the folder's rows ahead, while its saved views are bound; the listing takes them. */
	prefetchListing?(path: string): void;
	/** Loads the folder's listing through the directory runtime. */
	loadListing(path: string): Promise<void> | void;
	reloadListing?(path: string): Promise<void> | void;
	ensureWatch?(path: string): void;
	clearSelection?(): void;
	/** Selects the entry at the path when the listing holds it. */
	selectIfListed?(path: string): void;
	readonly events?: { emit(id: string, payload: unknown): void };
	readonly session?: NavigationSession;
	homePath?(): string | undefined;
	/** Whether this pane records its folder as the session's last explorer path. */
	readonly recordsLastPath?: boolean;
}

const messageOf = (err: unknown) =>
	typeof err === 'string' && err ? err : err instanceof Error && err.message ? err.message : String(err);

/** Separators unified, "." and ".." resolved, no trailing separator except for a root. */
export function normalizeNavigationPath(path: string): string {
	return normalizePath(path.trim());
}

type NavigationTrigger = 'navigateTo' | 'back' | 'forward' | 'up';
type NavigationPerf = Pick<Perf, 'startTrace' | 'waitPaint'>;
// The trace's rows and labels come along in development builds only.
const pagePerf: NavigationPerf = isDevelopmentBuild ? navigationTracePerf({ startTrace, waitPaint }) : { startTrace, waitPaint };

export class NavigationManager {
	currentPath = $state('');
	history = $state<string[]>([]);
	historyIndex = $state(-1);
	/** Grows with every change of the current path. */
	revision = $state(0);
	readonly #pane: NavigationPane;
	#generation = 0;
	#initialized = false;
	readonly #perf: NavigationPerf;
	#trace: PerfTrace | null = null;

	constructor(pane: NavigationPane, perf: NavigationPerf = pagePerf) {
		this.#pane = pane;
		this.#perf = perf;
	}

	/** The running navigation's trace, for the steps the pane times; null when none runs. */
	get trace(): PerfTrace | null {
		const trace = this.#trace;
		return trace && !trace.finished && !trace.cancelled ? trace : null;
	}

	get canBack(): boolean {
		return this.historyIndex > 0;
	}

	get canForward(): boolean {
		return this.historyIndex >= 0 && this.historyIndex < this.history.length - 1;
	}

	get canUp(): boolean {
		return this.currentPath !== '' && !isFilesystemRoot(this.currentPath) && parentDir(this.currentPath) !== this.currentPath;
	}

	get initialized(): boolean {
		return this.#initialized;
	}

	/** The history entry before the current one, when back is possible. */
	get previousPath(): string | undefined {
		return this.canBack ? this.history[this.historyIndex - 1] : undefined;
	}

	navigateTo(path: unknown): Promise<void> {
		return this.#navigate(path, 'navigateTo');
	}

	async #navigate(path: unknown, trigger: NavigationTrigger): Promise<void> {
		if (typeof path !== 'string') return;
		const target = normalizeNavigationPath(path);
		if (target === '') return;
		if (this.#pane.redirectPinnedNavigation(target)) return;
		await this.#run(target, () => {
			// An equal path is appended too: a click on the current crumb makes a second entry.
			const kept = this.history.slice(0, this.historyIndex + 1);
			kept.push(target);
			this.history = kept;
			this.historyIndex = kept.length - 1;
		}, true, trigger);
	}

	async back(): Promise<void> {
		if (!this.canBack) return;
		const index = this.historyIndex - 1;
		await this.#run(this.history[index], () => (this.historyIndex = index), true, 'back');
	}

	async forward(): Promise<void> {
		if (!this.canForward) return;
		const index = this.historyIndex + 1;
		await this.#run(this.history[index], () => (this.historyIndex = index), true, 'forward');
	}

	async up(): Promise<void> {
		if (this.canUp) await this.#navigate(parentDir(this.currentPath), 'up');
	}

	async refresh(): Promise<void> {
		const path = this.currentPath;
		if (!path) return;
		await (this.#pane.reloadListing ?? this.#pane.loadListing).call(this.#pane, path);
	}

	/** Starts a pane that nothing was restored into: the last explorer path, else home, else "/". */
	async initialize(): Promise<void> {
		if (this.#initialized) return;
		this.#initialized = true;
		const session = this.#pane.session;
		await session?.ready?.();
		const start = normalizeNavigationPath(session?.lastExplorerPath || this.#pane.homePath?.() || '/') || '/';
		const lastSelected = session?.lastSelectedPath ?? '';
		const done = await this.#run(start, () => {
			this.history = [start];
			this.historyIndex = 0;
		}, false);
		if (done && lastSelected) this.#pane.selectIfListed?.(lastSelected);
	}

	/** Puts a saved path and history back; the index is clamped to the stack. */
	async restoreState(path: string, history: readonly string[], index: number, load: boolean): Promise<void> {
		const current = typeof path === 'string' ? normalizeNavigationPath(path) : '';
		const stack = history.filter((entry): entry is string => typeof entry === 'string').map(normalizeNavigationPath);
		this.#setPath(current);
		this.history = stack;
		this.historyIndex = Math.max(0, Math.min(Math.trunc(Number.isFinite(index) ? index : 0), stack.length - 1));
		this.#initialized = true;
		this.#generation++;
		this.#trace?.cancel();
		if (!load || !current) return;
		// The folder's saved views are read while its listing loads: a stored sort is then in place
		// when the listing's first rows are picked.
		const bound = Promise.resolve(this.#pane.bindRestoredFolder?.(current));
		bound.catch(() => {});
		await this.#pane.loadListing(current);
		await bound;
	}

	/** A new split starts at the path with it as its only history entry. */
	async splitCloneToPath(path: string): Promise<void> {
		const target = normalizeNavigationPath(path);
		if (!target) return;
		this.#initialized = true;
		await this.#run(target, () => {
			this.history = [target];
			this.historyIndex = 0;
		});
	}

	#setPath(path: string): void {
		if (path === this.currentPath) return;
		this.currentPath = path;
		this.revision++;
	}

	/**
	 * The navigation steps. A run stays current while it is the newest and the pane still shows its
	 * target; a superseded run stops quietly, keeping its history change. Answers whether it finished.
	 */
	async #run(target: string, applyHistory: () => void, announce = true, trigger?: NavigationTrigger): Promise<boolean> {
		const generation = ++this.#generation;
		const pane = this.#pane;
		const current = () => generation === this.#generation && this.currentPath === target;
		// A new navigation of the pane drops the trace of the one before.
		this.#trace?.cancel();
		const trace = trigger
			? this.#perf.startTrace('nav', `${trigger} ${target}`, { path: target, paneId: pane.id })
			: null;
		this.#trace = trace;
		this.#initialized = true;
		pane.closeNavigationPanels?.();
		pane.beginPendingListing?.();
		applyHistory();
		this.#setPath(target);
		pane.followSearch?.();
		pane.prefetchListing?.(target);
		trace?.measure('path-commit', 'start');
		let failure: string | undefined;
		try {
			try {
				trace?.mark('saved-view-bind-start');
				await pane.bindSavedViews?.(target);
				trace?.measure('saved-view-bind', 'saved-view-bind-start');
			} catch (err) {
				// A folder whose saved views cannot be read is shown as one that has none.
				console.warn(`Could not read the saved views of ${target}:`, err);
				trace?.measure('saved-view-bind', 'saved-view-bind-start', { status: 'error', error: messageOf(err) });
			}
			if (!current()) {
				trace?.cancel();
				return false;
			}
			trace?.mark('listing-load-start');
			await pane.loadListing(target);
			trace?.measure('listing-load', 'listing-load-start');
		} catch (err) {
			failure = messageOf(err);
			trace?.measure('listing-load', 'listing-load-start', { status: 'error', error: failure });
		} finally {
			trace?.mark('pane-sync-start');
			if (current()) pane.endPendingListing?.(target, failure);
		}
		if (!current()) {
			trace?.cancel();
			return false;
		}
		if (failure !== undefined) {
			trace?.measure('total', 'start');
			trace?.end({ status: 'error', error: failure });
			return false;
		}
		pane.ensureWatch?.(target);
		pane.clearSelection?.();
		if (pane.recordsLastPath !== false) void Promise.resolve(pane.session?.setLastExplorerPath(target)).catch(() => {});
		if (announce) pane.events?.emit(NAVIGATION_CHANGED_EVENT, { path: target, paneId: pane.id });
		if (trace) {
			trace.measure('pane-sync', 'pane-sync-start');
			// The listing has settled; the trace ends once two frames have painted it.
			this.#perf.waitPaint((ms) => {
				trace.logStep('paint-wait', ms);
				trace.measure('total', 'start');
				trace.end({ status: 'ok' });
			});
		}
		return true;
	}
}
