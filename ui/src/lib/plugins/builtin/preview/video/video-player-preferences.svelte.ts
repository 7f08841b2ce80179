// The video players' shared preferences, kept in the plug-in's own storage and loaded once per window.
import { invoke, invokePlugin } from '$lib/core/bridge';
import { windowPluginStorageFile, type PluginStorageAPI } from '$lib/plugins/settings/plugin-storage';
import type { VideoFitMode } from './video-player.logic';
import { VIDEO_PLUGIN_ID } from '../settings-ids';

export { VIDEO_PLUGIN_ID };

export interface VideoPlayerPreferenceValues {
	loop: boolean;
	volume: number;
	captionsEnabled: boolean;
	fitMode: VideoFitMode;
}

export const clampVolume = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 1);

export function readPreferences(stored: Record<string, unknown>): VideoPlayerPreferenceValues {
	return {
		loop: typeof stored.loop === 'boolean' ? stored.loop : true,
		volume: clampVolume(stored.volume),
		captionsEnabled: typeof stored.captionsEnabled === 'boolean' ? stored.captionsEnabled : true,
		fitMode: stored.fitMode === 'cover' ? 'cover' : 'contain'
	};
}

export class VideoPlayerPreferences {
	loaded = $state(false);
	loop = $state(true);
	volume = $state(1);
	captionsEnabled = $state(true);
	fitMode = $state<VideoFitMode>('contain');

	#storage: () => Pick<PluginStorageAPI, 'get' | 'set'>;
	#loading: Promise<void> | null = null;
	// Keys the person changed while the stored values were still being read keep the new value.
	#changed = new Set<string>();

	constructor(storage: () => Pick<PluginStorageAPI, 'get' | 'set'>) {
		this.#storage = storage;
	}

	load(): Promise<void> {
		this.#loading ??= (async () => {
			const storage = this.#storage();
			const stored: Record<string, unknown> = {};
			try {
				for (const key of ['loop', 'volume', 'captionsEnabled', 'fitMode']) stored[key] = await storage.get(key);
			} catch {
				// unreadable storage leaves the defaults
			}
			const read = readPreferences(stored) as unknown as Record<string, unknown>;
			for (const key of this.#changed) delete read[key];
			Object.assign(this, read);
			this.loaded = true;
		})();
		return this.#loading;
	}

	set<K extends keyof VideoPlayerPreferenceValues>(key: K, value: VideoPlayerPreferenceValues[K]): void {
		const next = key === 'volume' ? (clampVolume(value) as VideoPlayerPreferenceValues[K]) : value;
		this.#changed.add(key);
		(this as unknown as VideoPlayerPreferenceValues)[key] = next;
		void this.#storage()
			.set(key, next)
			.catch(() => {});
	}
}

let shared: VideoPlayerPreferences | null = null;

export function videoPlayerPreferences(): VideoPlayerPreferences {
	shared ??= new VideoPlayerPreferences(() => windowPluginStorageFile({ invoke, invokePlugin }).forPlugin(VIDEO_PLUGIN_ID));
	return shared;
}
