// The window's one audio player: the queue and the playback intent. The widget owns the audio
// element and follows this state; the manager never touches media itself.
import type { AppPlatform } from '$lib/app/platform';
import { isPlayableAudio } from '$lib/explorer/opener/primary-open';

export type AudioPlaybackState = 'idle' | 'loading' | 'playing' | 'paused' | 'error';
export type AudioRepeatMode = 'off' | 'all' | 'one';

/** The facts of a file entry a track keeps. */
export interface AudioSourceFile {
	name: string;
	path: string;
	is_dir?: boolean;
	is_file?: boolean;
	size?: number;
	modified?: number | null;
	category?: string;
	mimeType?: string;
}

export interface AudioTrack {
	id: string;
	path: string;
	name: string;
	source: AudioSourceFile;
}

export type AudioQueueInput = AudioSourceFile | AudioTrack;

export interface AudioManagerHost {
	emit(id: string, payload: unknown): void;
	newId?(): string;
}

/** A file (not "..", not a folder) whose category is lossless or lossy audio; MIDI, trackers and sound fonts are not. */
export function isPlayableAudioFile(file: AudioSourceFile | null | undefined): boolean {
	return !!file && isPlayableAudio({ is_dir: false, is_file: true, ...file });
}

/** Formats the platform's web view cannot decode go straight to the WAV proxy (Windows only). */
export function shouldPreferAudioPlaybackProxy(path: string, platform: AppPlatform): boolean {
	if (platform !== 'windows') return false;
	const lower = path.toLowerCase();
	return lower.endsWith('.m4a') || lower.endsWith('.alac');
}

/** Media error 3 (decode) or 4 (source not supported). */
export const isFatalAudioDecodeError = (code: number | null | undefined) => code === 3 || code === 4;

/**
 * Whether a media error asks for the playback proxy. Any platform falls back to it once per
 * track on a fatal decode error, so a format the web view cannot decode still plays.
 */
export function shouldRequestProxyOnError(options: {
	code: number | null | undefined;
	proxyActive: boolean;
	proxyFailed: boolean;
}): boolean {
	return !options.proxyActive && !options.proxyFailed && isFatalAudioDecodeError(options.code);
}

const isTrack = (input: AudioQueueInput): input is AudioTrack =>
	typeof (input as AudioTrack).id === 'string' && typeof (input as AudioTrack).source === 'object';

const randomId = () =>
	typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
		? crypto.randomUUID()
		: `track-${Date.now()}-${Math.random().toString(36).slice(2)}`;

export class AudioManager {
	queue = $state.raw<AudioTrack[]>([]);
	currentIndex = $state(-1);
	playbackState = $state<AudioPlaybackState>('idle');
	currentTime = $state(0);
	duration = $state(0);
	volume = $state(1);
	muted = $state(false);
	widgetExpanded = $state(false);
	repeatMode = $state<AudioRepeatMode>('off');

	readonly currentTrack = $derived(this.queue[this.currentIndex] ?? null);

	#host: AudioManagerHost;

	constructor(host: AudioManagerHost) {
		this.#host = host;
	}

	init(): void {}

	playNow(input: AudioQueueInput, options: { autoplay?: boolean } = {}): void {
		this.queue = [this.#toTrack(input)];
		this.currentIndex = 0;
		this.currentTime = 0;
		this.duration = 0;
		this.playbackState = options.autoplay === false ? 'paused' : 'playing';
		this.#queueChanged();
		this.#trackChanged();
	}

	addToQueue(input: AudioQueueInput | AudioQueueInput[]): void {
		const tracks = (Array.isArray(input) ? input : [input]).map((i) => this.#toTrack(i));
		if (tracks.length === 0) return;
		const hadCurrent = this.currentTrack !== null;
		this.queue = [...this.queue, ...tracks];
		if (!hadCurrent) {
			this.currentIndex = this.queue.length - tracks.length;
			this.currentTime = 0;
		}
		this.#queueChanged();
		if (!hadCurrent) this.#trackChanged();
	}

	replaceQueue(input: AudioQueueInput[], options: { startIndex?: number; autoplay?: boolean } = {}): void {
		if (input.length === 0) {
			this.clearQueue();
			return;
		}
		this.queue = input.map((i) => this.#toTrack(i));
		this.currentIndex = Math.min(Math.max(0, Math.trunc(options.startIndex ?? 0)), this.queue.length - 1);
		this.currentTime = 0;
		this.duration = 0;
		this.playbackState = options.autoplay === true ? 'playing' : 'paused';
		this.#queueChanged();
		this.#trackChanged();
	}

	play(): void {
		if (this.queue.length === 0) return;
		if (this.currentIndex < 0) {
			this.currentIndex = 0;
			this.#trackChanged();
		}
		this.playbackState = 'playing';
	}

	pause(): void {
		if (this.playbackState === 'playing' || this.playbackState === 'loading') this.playbackState = 'paused';
	}

	togglePlayback(): void {
		if (this.playbackState === 'playing' || this.playbackState === 'loading') this.pause();
		else this.play();
	}

	next(): void {
		const length = this.queue.length;
		if (length === 0) return;
		if (this.currentIndex < length - 1) this.#goTo(this.currentIndex + 1);
		else if (this.repeatMode === 'all') this.#goTo(0);
		else if (this.repeatMode === 'one') this.#trackChanged();
		else this.playbackState = 'paused';
	}

	previous(): void {
		const length = this.queue.length;
		if (length === 0) return;
		if (this.currentIndex > 0) this.#goTo(this.currentIndex - 1);
		else if (this.repeatMode === 'all') this.#goTo(length - 1);
	}

	seek(seconds: number): void {
		let time = Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
		if (this.duration > 0) time = Math.min(time, this.duration);
		this.currentTime = time;
	}

	setVolume(value: number): void {
		this.volume = Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : this.volume;
	}

	toggleMute(): void {
		this.muted = !this.muted;
	}

	clearQueue(): void {
		this.queue = [];
		this.currentIndex = -1;
		this.currentTime = 0;
		this.duration = 0;
		this.playbackState = 'idle';
		this.#queueChanged();
		this.#trackChanged();
	}

	removeFromQueue(trackId: string): void {
		const at = this.queue.findIndex((t) => t.id === trackId);
		if (at < 0) return;
		const queue = this.queue.filter((_, i) => i !== at);
		this.queue = queue;
		if (queue.length === 0) {
			this.currentIndex = -1;
			this.currentTime = 0;
			this.duration = 0;
			this.playbackState = 'idle';
		} else if (at === this.currentIndex) {
			this.currentIndex = Math.min(at, queue.length - 1);
			this.currentTime = 0;
		} else if (at < this.currentIndex) this.currentIndex -= 1;
		this.#queueChanged();
		this.#trackChanged();
	}

	moveQueueItem(from: number, to: number): void {
		const length = this.queue.length;
		if (from === to || from < 0 || to < 0 || from >= length || to >= length) return;
		const current = this.currentTrack;
		const queue = [...this.queue];
		const [moved] = queue.splice(from, 1);
		queue.splice(to, 0, moved);
		this.queue = queue;
		if (current) this.currentIndex = queue.indexOf(current);
		this.#queueChanged();
		this.#trackChanged();
	}

	setRepeat(mode: AudioRepeatMode): void {
		this.repeatMode = mode;
	}

	setWidgetExpanded(expanded: boolean): void {
		this.widgetExpanded = expanded;
	}

	toggleWidgetExpanded(): void {
		this.widgetExpanded = !this.widgetExpanded;
	}

	reportPlaybackError(message: string): void {
		this.playbackState = 'error';
		this.#host.emit('core.audio.playback.error', { trackId: this.currentTrack?.id ?? null, message });
	}

	syncEngineClock(time: number, duration?: number): void {
		if (Number.isFinite(time)) this.currentTime = Math.max(0, time);
		if (duration !== undefined && Number.isFinite(duration) && duration >= 0) this.duration = duration;
	}

	destroy(): void {
		this.clearQueue();
	}

	#goTo(index: number): void {
		this.currentIndex = index;
		this.currentTime = 0;
		this.duration = 0;
		this.#trackChanged();
	}

	#toTrack(input: AudioQueueInput): AudioTrack {
		if (isTrack(input)) return { ...input };
		return { id: this.#host.newId?.() ?? randomId(), path: input.path, name: input.name, source: { ...input } };
	}

	#queueChanged(): void {
		this.#host.emit('core.audio.queue.changed', { trackIds: this.queue.map((t) => t.id), length: this.queue.length });
	}

	#trackChanged(): void {
		const track = this.currentTrack;
		this.#host.emit('core.audio.track.changed', { trackId: track?.id ?? null, path: track?.path ?? null, index: this.currentIndex });
	}
}

let instance: AudioManager | null = null;

/** The window's audio manager, made on first use. */
export function getAudioManager(host: AudioManagerHost): AudioManager {
	instance ??= new AudioManager(host);
	return instance;
}

/** Forgets the window's audio manager (tests only). */
export function resetAudioManagerForTests(): void {
	instance = null;
}
