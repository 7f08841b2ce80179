// The window's one favourites manager, taken by the core object's favourites handle.
import type { ToastManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { whenFirstRowsIdle } from '$lib/core/first-rows';
import { FavoritesManager } from './favorites-manager.svelte';
import { favoritesHandle } from './favorites-handle.svelte';

export function createFavoritesManager(core: Core, toasts: Pick<ToastManager, 'error'>): FavoritesManager {
	const handle = favoritesHandle(core, () => toasts);
	if (handle.current) return handle.current;
	const manager = new FavoritesManager({
		store: core.state,
		invoke: core.bridge.invoke,
		systemPaths: () => core.systemPaths,
		reportWriteError: (message) => void toasts.error('Could not save Favorites', { description: message })
	});
	handle.adopt(manager);
	void whenFirstRowsIdle().then(() => manager.loadEdits().catch(() => {}));
	return manager;
}
