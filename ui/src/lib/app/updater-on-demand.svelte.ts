// The updater's code loads after the first rows, or when the Updates page asks for it first; the
// footer badge and that page read the manager through here once it is in.
import type { Core } from './core.svelte';
import type { UpdateManager, UpdateManagerOptions } from './updater.svelte';
import type { UpdateBadgeSource } from '$lib/layout/view/runtime';
import { whenFirstRowsIdle } from '$lib/core/first-rows';

let manager = $state.raw<UpdateManager | null>(null);
let made: Promise<UpdateManager> | null = null;
let making: (() => Promise<UpdateManager>) | null = null;

/** Makes the window's updater once its code is in, after the first rows; a manager already given to `core` is kept. */
export function provideUpdater(core: Core, options: UpdateManagerOptions): void {
	making = async () => {
		const { UpdateManager } = await import('./updater.svelte');
		if (core.features.updater instanceof UpdateManager) return (manager = core.features.updater);
		const updater = new UpdateManager(options);
		core.provideUpdater(updater);
		return (manager = updater);
	};
	made = null;
	void whenFirstRowsIdle().then(() => loadUpdater().catch(() => {}));
}

/** The updater, its code loaded now if it is not in yet; null in a window that made none. */
export function loadUpdater(): Promise<UpdateManager | null> {
	if (!making) return Promise.resolve(null);
	if (!made) {
		made = making();
		made.catch(() => (made = null));
	}
	return made;
}

/** The updater once its code is in (read reactively), else null. */
export function loadedUpdater(): UpdateManager | null {
	return manager;
}

/** The footer badge's view of the updater: hidden until the updater is in. */
export const updateBadge: UpdateBadgeSource = {
	get visible() {
		return manager?.visible ?? false;
	},
	get version() {
		return manager?.version ?? null;
	},
	open() {
		manager?.open();
	}
};
