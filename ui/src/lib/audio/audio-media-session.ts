// Publishes the playing track to the operating system's media controls, where the web view has them.
import type { AudioManager, AudioPlaybackState } from './audio-manager.svelte';
import type { AudioMetadataDisplay } from './audio-metadata';

export interface AudioMediaSessionSnapshot {
	manager: Pick<AudioManager, 'play' | 'pause' | 'previous' | 'next'>;
	state: AudioPlaybackState;
	trackName: string | null;
	display: AudioMetadataDisplay | null;
	coverUrl: string | null;
}

const ACTIONS = ['play', 'pause', 'previoustrack', 'nexttrack'] as const;

// Whether a track was published and not yet cleared: an idle player that never played leaves the
// session alone, as its first read costs the start-up several milliseconds.
let published = false;

export function syncAudioMediaSession(snapshot: AudioMediaSessionSnapshot, nav: Navigator | undefined = globalThis.navigator): void {
	const idle = snapshot.state === 'idle' || snapshot.trackName === null;
	if (idle && !published) return;
	const session = nav && 'mediaSession' in nav ? nav.mediaSession : undefined;
	if (!session || typeof MediaMetadata === 'undefined') return;
	published = !idle;
	if (idle) {
		session.metadata = null;
		session.playbackState = 'none';
		for (const action of ACTIONS) {
			try {
				session.setActionHandler(action, null);
			} catch {
				// a handler the platform refuses to remove stays
			}
		}
		return;
	}
	const { manager } = snapshot;
	const handlers: Record<(typeof ACTIONS)[number], () => void> = {
		play: () => manager.play(),
		pause: () => manager.pause(),
		previoustrack: () => manager.previous(),
		nexttrack: () => manager.next()
	};
	for (const action of ACTIONS) {
		try {
			session.setActionHandler(action, handlers[action]);
		} catch {
			// an action the platform does not offer
		}
	}
	session.metadata = new MediaMetadata({
		title: snapshot.display?.title || snapshot.trackName || 'Unknown track',
		...(snapshot.display?.artist ? { artist: snapshot.display.artist } : {}),
		...(snapshot.display?.album ? { album: snapshot.display.album } : {}),
		artwork: snapshot.coverUrl ? [{ src: snapshot.coverUrl }] : []
	});
	session.playbackState = snapshot.state === 'playing' ? 'playing' : 'paused';
}
