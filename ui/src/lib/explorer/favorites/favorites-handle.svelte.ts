// The window's favourites, whose manager's code loads after the first rows: what reaches them before it is
// in (a rename, a move, a removal) waits for it, and the start-up's `init` is passed on when it comes.
import { getToastManager, type ToastManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { onDemand } from '$lib/core/on-demand';
import type { FavoritesManager, MovedPath } from './favorites-manager.svelte';

export class FavoritesHandle {
	#current = $state.raw<FavoritesManager>();
	#started = false;
	#setup: () => Promise<FavoritesManager>;

	constructor(setup: () => Promise<FavoritesManager>) {
		this.#setup = onDemand(setup).load;
	}

	/** The manager once its code is in, else undefined. */
	get current(): FavoritesManager | undefined {
		return this.#current;
	}

	/** The manager, its code loaded once. */
	load(): Promise<FavoritesManager> {
		return this.#current ? Promise.resolve(this.#current) : this.#setup();
	}

	/** Takes the manager made for this window; it starts at once if the window's start-up has passed. */
	adopt(manager: FavoritesManager): FavoritesManager {
		this.#current = manager;
		if (this.#started) manager.init();
		return manager;
	}

	/** The start-up's call: the manager reads its stored list, now or once it is in. */
	init(): void {
		this.#started = true;
		this.#current?.init();
	}

	ready(): Promise<void> {
		return this.load().then((manager) => manager.ready());
	}

	hasPath(path: string): boolean {
		return this.#current?.hasPath(path) ?? false;
	}

	removeByPath(path: string): Promise<boolean> {
		return this.load().then((manager) => manager.removeByPath(path));
	}

	updatePath(oldPath: string, newPath: string, label?: string): Promise<number> {
		return this.load().then((manager) => manager.updatePath(oldPath, newPath, label));
	}

	updateMovedPaths(changes: readonly MovedPath[], label?: string): Promise<number> {
		return this.load().then((manager) => manager.updateMovedPaths(changes, label));
	}
}

/** The window's favourites handle, made and registered with the core object on the first call. */
export function favoritesHandle(core: Core, toasts: () => Pick<ToastManager, 'error'> = getToastManager): FavoritesHandle {
	const existing = core.features.favorites;
	if (existing instanceof FavoritesHandle) return existing;
	const handle = new FavoritesHandle(async () => (await import('./favorites-setup')).createFavoritesManager(core, toasts()));
	core.features.favorites = handle;
	return handle;
}

/** The window's favourites handle, if one was made. */
export function favoritesOf(core: Pick<Core, 'features'>): FavoritesHandle | undefined {
	const handle = core.features.favorites;
	return handle instanceof FavoritesHandle ? handle : undefined;
}

/** The window's favourites manager once its code is in. */
export const loadedFavorites = (core: Pick<Core, 'features'>): FavoritesManager | undefined => favoritesOf(core)?.current;
