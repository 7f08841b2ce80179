// The window's folder-cache store and scan commands, made on first use.
import { invoke } from '$lib/core/bridge';
import { createFolderCacheStore, type FolderCacheStore } from './folder-cache-store';
import type { FolderStats, FolderStatsHost } from './folder-stats.svelte';

let store: FolderCacheStore | null = null;

export function folderStatsHost(): FolderStatsHost {
	store ??= createFolderCacheStore(invoke);
	return {
		cache: store,
		scan: (path, scanId) => invoke<FolderStats>('get_folder_stats_cmd', { path, scanId }),
		cancel: (scanId) => invoke('cancel_folder_scan_cmd', { scanId }),
		now: () => Date.now()
	};
}
