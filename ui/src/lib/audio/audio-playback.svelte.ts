// The widget's side of playback: the current track's tags and cover, which URL the audio element
// plays, the WAV proxy fallback, and what a media error means. Every answer that arrives after
// another track became current is dropped.
import { localFileUrl } from '$lib/app/local-files';
import type { AppPlatform } from '$lib/app/platform';
import type { RawMetadata } from '$lib/plugins/types';
import { shouldPreferAudioPlaybackProxy, shouldRequestProxyOnError, type AudioManager, type AudioTrack } from './audio-manager.svelte';
import { mapAudioMetadataDisplay, stemOf, type AudioMetadataDisplay } from './audio-metadata';

export interface AudioPlaybackHost {
	platform(): AppPlatform;
	fetchMetadata(path: string, name: string): Promise<RawMetadata | null>;
	resolveCover(path: string): Promise<string | null>;
	requestProxy(path: string): Promise<string>;
	/** Runs after the page has drawn the new source. */
	afterUpdate(run: () => void): void;
	/** Starts the element when the manager still wants it playing. */
	resume(): void;
}

interface Proxy {
	trackId: string;
	sourcePath: string;
	proxyPath: string;
}

export const PLAYBACK_FAILED = 'Playback failed';

export const errorText = (error: unknown) =>
	error instanceof Error ? error.message : typeof error === 'string' && error !== '' ? error : PLAYBACK_FAILED;

export class AudioPlayback {
	raw = $state.raw<RawMetadata | null>(null);
	coverUrl = $state<string | null>(null);
	proxy = $state.raw<Proxy | null>(null);
	proxyLoading = $state(false);
	failedProxyTrackId = $state<string | null>(null);
	pendingResumeTime: number | null = null;
	lastClockSync = 0;

	#manager: AudioManager;
	#host: AudioPlaybackHost;
	#syncedTrackId: string | null = null;

	constructor(manager: AudioManager, host: AudioPlaybackHost) {
		this.#manager = manager;
		this.#host = host;
	}

	readonly display: AudioMetadataDisplay | null = $derived.by(() => {
		const track = this.#manager.currentTrack;
		return track ? mapAudioMetadataDisplay(this.raw, stemOf(track.name)) : null;
	});

	#prefersProxy(track: AudioTrack | null): boolean {
		return track !== null && shouldPreferAudioPlaybackProxy(track.path, this.#host.platform());
	}

	#proxyFor(track: AudioTrack | null): Proxy | null {
		const proxy = this.proxy;
		return track && proxy && proxy.trackId === track.id && proxy.sourcePath === track.path ? proxy : null;
	}

	/** The URL the element plays: the proxy, nothing while a needed proxy is made, else the file. */
	get source(): string | null {
		const track = this.#manager.currentTrack;
		if (!track) return null;
		const proxy = this.#proxyFor(track);
		if (proxy) return localFileUrl(proxy.proxyPath);
		if (this.#prefersProxy(track) && this.failedProxyTrackId !== track.id) return null;
		return localFileUrl(track.path);
	}

	/** Follows the manager's current track; does nothing while it stays the same. */
	syncTrack(): void {
		const track = this.#manager.currentTrack;
		if ((track?.id ?? null) === this.#syncedTrackId) return;
		this.#syncedTrackId = track?.id ?? null;
		this.raw = null;
		this.coverUrl = null;
		this.proxy = null;
		this.proxyLoading = false;
		this.failedProxyTrackId = null;
		this.pendingResumeTime = null;
		this.lastClockSync = 0;
		if (!track) return;
		if (this.#prefersProxy(track)) void this.requestProxy(track);
		this.refreshDetails(track);
	}

	/** Fetches the tags and cover of the track again (after its tags were written). */
	refreshDetails(track: AudioTrack | null = this.#manager.currentTrack): void {
		if (!track) return;
		const current = () => this.#manager.currentTrack?.id === track.id;
		void this.#host.fetchMetadata(track.path, track.name).then(
			(raw) => current() && (this.raw = raw),
			() => {}
		);
		void this.#host.resolveCover(track.path).then(
			(url) => current() && (this.coverUrl = url),
			() => {}
		);
	}

	async requestProxy(track: AudioTrack, resumeTime = 0): Promise<void> {
		if (this.proxyLoading) return;
		if (this.failedProxyTrackId === track.id) {
			this.#manager.reportPlaybackError(PLAYBACK_FAILED);
			return;
		}
		if (this.#proxyFor(track)) return;
		const current = () => this.#manager.currentTrack?.id === track.id;
		this.proxyLoading = true;
		try {
			const proxyPath = await this.#host.requestProxy(track.path);
			if (!current()) return;
			if (resumeTime > 0) this.pendingResumeTime = resumeTime;
			this.proxy = { trackId: track.id, sourcePath: track.path, proxyPath };
			this.#host.afterUpdate(() => {
				if (this.#manager.playbackState === 'playing') this.#host.resume();
			});
		} catch (error) {
			if (!current()) return;
			this.failedProxyTrackId = track.id;
			this.#manager.reportPlaybackError(errorText(error));
		} finally {
			if (current()) this.proxyLoading = false;
		}
	}

	/** A media error of the element: the proxy once per track for a fatal decode error, else the error state. */
	handleMediaError(code: number | null, currentTime: number): void {
		const track = this.#manager.currentTrack;
		if (!track) return;
		if (shouldRequestProxyOnError({ code, proxyActive: this.#proxyFor(track) !== null, proxyFailed: this.failedProxyTrackId === track.id })) {
			void this.requestProxy(track, currentTime);
			return;
		}
		this.#manager.reportPlaybackError(code === null ? 'Playback error' : `Playback error (code ${code})`);
	}

	/** Takes the pending resume time once. */
	takeResumeTime(): number | null {
		const time = this.pendingResumeTime;
		this.pendingResumeTime = null;
		return time;
	}
}
