// Makes the window's audio player: its manager as the core's "audio" feature and the services it
// calls (loaded on the player's first use, `window-audio`).
import type { Core } from '$lib/app/core.svelte';
import { isPerfScopeEnabled } from '$lib/app/debug/perf';
import type { FileFacts } from '$lib/plugins/types';
import { AudioManager, getAudioManager } from './audio-manager.svelte';
import { provideAudioServices } from './audio-services';

export function setupAudioPlayer(core: Core): AudioManager {
	const existing = core.features.audio;
	if (existing instanceof AudioManager) return existing;
	const manager = getAudioManager({ emit: (id, payload) => core.events.emit(id, payload) });
	provideAudioServices({
		invoke: core.bridge.invoke,
		traceMetrics: () => isPerfScopeEnabled('metadata') || isPerfScopeEnabled('details'),
		extractMetadata: (file: FileFacts) => core.registries.metadata.extractMetadata(file)
	});
	core.features.audio = manager;
	return manager;
}
