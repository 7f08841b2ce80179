// The window's one favourites manager, registered with the core object.
import type { ToastManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { whenFirstRowsIdle } from '$lib/core/first-rows';
import { FavoritesManager } from './favorites-manager.svelte';

export function createFavoritesManager(core: Core, toasts: Pick<ToastManager, 'error'>): FavoritesManager {
	const existing = core.features.favorites;
	if (existing instanceof FavoritesManager) return existing;
	const manager = new FavoritesManager({
		store: core.state,
		invoke: core.bridge.invoke,
		systemPaths: () => core.systemPaths,
		reportWriteError: (message) => void toasts.error('Could not save Favorites', { description: message })
	});
	core.features.favorites = manager;
	void whenFirstRowsIdle().then(() => manager.loadEdits().catch(() => {}));
	return manager;
}

export function favoritesOf(core: Pick<Core, 'features'>): FavoritesManager | undefined {
	const manager = core.features.favorites;
	return manager instanceof FavoritesManager ? manager : undefined;
}
