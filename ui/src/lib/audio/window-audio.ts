// The window's audio player, made on its first use: the file opener, the audio preview's toolbar and
// the player widget all reach the one made with the window's event host, and the player's code loads
// only then.
import type { Core } from '$lib/app/core.svelte';
import { provideAudioPlayer } from '$lib/explorer/opener/file-opener';
import type { AudioManager } from './audio-manager.svelte';

let make: (() => Promise<AudioManager>) | null = null;
let made: Promise<AudioManager> | null = null;

/** Says how this window makes its player; null: the window has none. */
export function provideWindowAudio(next: (() => Promise<AudioManager>) | null): void {
	make = next;
	made = null;
}

/** The window's player, made once; a failed load is tried again on the next call. */
export function windowAudioManager(): Promise<AudioManager> {
	if (!make) return Promise.reject(new Error('This window has no audio player'));
	if (!made) {
		made = make();
		made.catch(() => (made = null));
	}
	return made;
}

/** The window's player, set up with its services when first used; the file opener plays through it. */
export function setupWindowAudio(core: Core): void {
	provideWindowAudio(() => import('./audio-setup').then((m) => m.setupAudioPlayer(core)));
	provideAudioPlayer((file) => {
		windowAudioManager().then(
			(manager) => manager.playNow(file),
			(err: unknown) => console.error('The audio player could not load', err)
		);
	});
}
