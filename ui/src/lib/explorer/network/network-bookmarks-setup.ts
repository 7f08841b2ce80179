// The window's network bookmarks, made at start; the connect flow and its dialog load when first opened.
import { NetworkBookmarksManager } from './network-bookmarks.svelte';

export interface NetworkCore {
	readonly bridge: { invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> };
	features: Record<string, unknown>;
	readonly center: { openExternalLocation(path: string): Promise<unknown> } | null;
	readonly inspectorExplorerPane: { explorer?: unknown } | undefined;
}

export function networkBookmarksOf(core: Pick<NetworkCore, 'features'>): NetworkBookmarksManager | undefined {
	const manager = core.features.networkBookmarks;
	return manager instanceof NetworkBookmarksManager ? manager : undefined;
}

export function createNetworkBookmarks(core: NetworkCore): NetworkBookmarksManager {
	const existing = networkBookmarksOf(core);
	if (existing) return existing;
	const manager = new NetworkBookmarksManager(core.bridge.invoke);
	core.features.networkBookmarks = manager;
	return manager;
}
