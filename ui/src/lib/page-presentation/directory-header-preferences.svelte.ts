// Per-directory "Hide header" flags of Pages and file views, kept in the Folder Store and shared
// with the other windows.
import { SvelteMap } from 'svelte/reactivity';
import type { MenuItem } from 'brenmoor-ui';
import { relocatePath } from '$lib/app/center-locations';

export type DirectoryHeaderMode = 'file' | 'page';

export const HEADER_PREFERENCES_EVENT = 'quorex-directory-header-preferences-changed';

interface HeaderState {
	fileHeaderHidden: boolean;
	pageHeaderHidden: boolean;
	presentationRevision: number;
}

type Announcement =
	| { kind: 'set'; directoryPath: string; mode: DirectoryHeaderMode; hidden: boolean }
	| { kind: 'relocate'; oldPath: string; newPath: string };

export interface DirectoryHeaderHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	/** Tells the other windows. */
	announce(payload: Announcement): void;
	/** Hears the other windows; answers the way to stop. */
	listen(handler: (payload: unknown) => void): Promise<() => void>;
}

const DEFAULTS: HeaderState = { fileHeaderHidden: false, pageHeaderHidden: false, presentationRevision: 0 };
const key = (mode: DirectoryHeaderMode) => (mode === 'file' ? 'fileHeaderHidden' : 'pageHeaderHidden');

function snapshotOf(value: unknown): HeaderState | null {
	if (typeof value !== 'object' || value === null) return null;
	const v = value as Record<string, unknown>;
	return {
		fileHeaderHidden: v.fileHeaderHidden === true,
		pageHeaderHidden: v.pageHeaderHidden === true,
		presentationRevision: typeof v.presentationRevision === 'number' ? v.presentationRevision : 0
	};
}

export class DirectoryHeaderPreferences {
	readonly #cache = new SvelteMap<string, HeaderState>();
	readonly #loads = new Map<string, Promise<void>>();
	readonly #host: DirectoryHeaderHost;
	#stop: (() => void) | null = null;

	constructor(host: DirectoryHeaderHost) {
		this.#host = host;
	}

	init(): void {
		void this.#host
			.listen((p) => this.#applyAnnouncement(p as Announcement))
			.then((stop) => (this.#stop = stop))
			.catch(() => {});
	}

	destroy(): void {
		this.#stop?.();
		this.#stop = null;
	}

	/** The cached flag; false while the directory loads in the background. */
	isHidden(directory: string | null | undefined, mode: DirectoryHeaderMode): boolean {
		if (!directory) return false;
		const state = this.#cache.get(directory);
		if (!state) {
			void this.ensure(directory);
			return false;
		}
		return state[key(mode)];
	}

	ensure(directory: string): Promise<void> {
		if (this.#cache.has(directory)) return Promise.resolve();
		return this.#load(directory);
	}

	#load(directory: string, again = false): Promise<void> {
		const running = this.#loads.get(directory);
		if (running && !again) return running;
		const load: Promise<void> = (async () => {
			try {
				const snapshot = snapshotOf(await this.#host.invoke('inspect_folder_presentation_cmd', { path: directory }));
				this.#cache.set(directory, snapshot ?? { ...DEFAULTS });
			} catch {
				if (!this.#cache.has(directory) || !again) this.#cache.set(directory, { ...DEFAULTS });
			}
		})();
		this.#loads.set(directory, load);
		void load.finally(() => {
			if (this.#loads.get(directory) === load) this.#loads.delete(directory);
		});
		return load;
	}

	async setHidden(directory: string, mode: DirectoryHeaderMode, hidden: boolean): Promise<boolean> {
		await this.ensure(directory);
		const before = this.#cache.get(directory) ?? { ...DEFAULTS };
		if (before[key(mode)] === hidden) return true;
		let saved = await this.#write(directory, before, mode, hidden);
		// Any other write to the folder's presentation (its views, its columns) moves the revision on:
		// a refusal against a revision that has since moved is tried once more on the fresh one.
		const fresh = this.#cache.get(directory);
		if (!saved && fresh && fresh.presentationRevision !== before.presentationRevision && fresh[key(mode)] !== hidden) {
			saved = await this.#write(directory, fresh, mode, hidden);
		}
		if (saved) this.#host.announce({ kind: 'set', directoryPath: directory, mode, hidden });
		return saved;
	}

	async #write(directory: string, before: HeaderState, mode: DirectoryHeaderMode, hidden: boolean): Promise<boolean> {
		this.#cache.set(directory, { ...before, [key(mode)]: hidden });
		try {
			const commit = await this.#host.invoke<{ folder?: unknown } | null>('set_folder_header_hidden_cmd', {
				path: directory,
				expectedRevision: before.presentationRevision,
				mode,
				hidden
			});
			const snapshot = snapshotOf(commit?.folder);
			if (snapshot) this.#cache.set(directory, snapshot);
			else await this.#load(directory, true);
			return true;
		} catch {
			this.#cache.set(directory, before);
			await this.#load(directory, true);
			return false;
		}
	}

	async relocate(oldPath: string, newPath: string): Promise<void> {
		try {
			await this.#host.invoke('relocate_folder_path_cmd', { oldPath, newPath });
		} catch {
			// The cache still follows the folder.
		}
		this.#moveCache(oldPath, newPath);
		this.#host.announce({ kind: 'relocate', oldPath, newPath });
	}

	#moveCache(oldPath: string, newPath: string): void {
		for (const [dir, state] of [...this.#cache]) {
			const moved = relocatePath(dir, oldPath, newPath);
			if (moved === dir) continue;
			this.#cache.delete(dir);
			this.#cache.set(moved, state);
		}
	}

	#applyAnnouncement(payload: Announcement | null | undefined): void {
		if (!payload || typeof payload !== 'object') return;
		if (payload.kind === 'relocate' && payload.oldPath && payload.newPath) {
			this.#moveCache(payload.oldPath, payload.newPath);
			return;
		}
		if (payload.kind !== 'set' || !payload.directoryPath || (payload.mode !== 'file' && payload.mode !== 'page')) return;
		const state = this.#cache.get(payload.directoryPath);
		if (!state) return;
		this.#cache.set(payload.directoryPath, { ...state, [key(payload.mode)]: payload.hidden === true });
		// The other window's write moved the revision on: read it, or the next toggle here is refused as stale.
		void this.#load(payload.directoryPath, true);
	}
}

/** The "Hide header" switch of a menu, bound to a directory's flag. */
export function buildDirectoryHeaderMenuItem(
	preferences: DirectoryHeaderPreferences | null | undefined,
	mode: DirectoryHeaderMode,
	directory: string | null | undefined
): MenuItem {
	return {
		type: 'boolean',
		id: `${mode}-hide-header`,
		label: 'Hide header',
		value: !!directory && !!preferences?.isHidden(directory, mode),
		disabled: !directory || !preferences,
		preventClose: true,
		onchange: (value: boolean) => {
			if (directory) void preferences?.setHidden(directory, mode, value);
		}
	} as MenuItem;
}
