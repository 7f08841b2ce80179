// The video player's arithmetic: which files it plays, the caption sidecar, the frame, the
// buffered end, seeking and the start rules.
import { VIDEO_EXTENSIONS, VIDEO_PLACEHOLDER_ASPECT_HEIGHT, VIDEO_PLACEHOLDER_ASPECT_WIDTH } from './video-constants';

export type VideoFitMode = 'contain' | 'cover';
export type VideoSurface = 'preview' | 'fullscreen';

export interface VideoFrame {
	left: number;
	top: number;
	width: number;
	height: number;
}

interface Size {
	width: number;
	height: number;
}

export function isVideoFileName(name: string): boolean {
	const dot = name.lastIndexOf('.');
	return dot >= 0 && VIDEO_EXTENSIONS.includes(name.slice(dot + 1).toLowerCase());
}

export const isVideoFileEntry = (entry: { name: string; is_file?: boolean; is_dir?: boolean }) =>
	entry.is_file !== false && !entry.is_dir && isVideoFileName(entry.name);

/** The path with its last extension replaced by ".vtt", or ".vtt" appended when it has none. */
export function captionSidecarPath(path: string): string {
	const slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
	const dot = path.lastIndexOf('.');
	return dot > slash + 1 ? `${path.slice(0, dot)}.vtt` : `${path}.vtt`;
}

const EMPTY: VideoFrame = { left: 0, top: 0, width: 0, height: 0 };

export function computeContainVideoFrame(container: Size, video: Size | null): VideoFrame {
	if (container.width <= 0 || container.height <= 0) return EMPTY;
	const known = video && video.width > 0 && video.height > 0;
	const vw = known ? video.width : VIDEO_PLACEHOLDER_ASPECT_WIDTH;
	const vh = known ? video.height : VIDEO_PLACEHOLDER_ASPECT_HEIGHT;
	const scale = Math.min(container.width / vw, container.height / vh);
	const width = vw * scale;
	const height = vh * scale;
	return { left: (container.width - width) / 2, top: (container.height - height) / 2, width, height };
}

export function computeCoverVideoFrame(container: Size): VideoFrame {
	if (container.width <= 0 || container.height <= 0) return EMPTY;
	return { left: 0, top: 0, width: container.width, height: container.height };
}

export function computeVideoFrame(fit: VideoFitMode, container: Size, video: Size | null): VideoFrame {
	return fit === 'cover' ? computeCoverVideoFrame(container) : computeContainVideoFrame(container, video);
}

export const sameFrame = (a: VideoFrame, b: VideoFrame) =>
	a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height;

interface Ranges {
	length: number;
	start(i: number): number;
	end(i: number): number;
}

/** The end of the range holding the time, else of the first range after it, else the largest end. */
export function getBufferedEnd(ranges: Ranges | null | undefined, time: number): number {
	if (!ranges || ranges.length === 0) return 0;
	let after: number | null = null;
	let largest = 0;
	for (let i = 0; i < ranges.length; i++) {
		const start = ranges.start(i);
		const end = ranges.end(i);
		if (time >= start && time <= end) return end;
		if (start > time && after === null) after = end;
		largest = Math.max(largest, end);
	}
	return after ?? largest;
}

export function seekTimeFromPointer(x: number, track: { left: number; width: number }, duration: number): number {
	if (!(track.width > 0) || !Number.isFinite(duration) || duration <= 0) return 0;
	const share = Math.min(1, Math.max(0, (x - track.left) / track.width));
	return share * duration;
}

/** A seek by a step, clamped to 0 and the duration when it is known. */
export function seekBy(current: number, step: number, duration: number): number {
	const next = Math.max(0, current + step);
	return Number.isFinite(duration) && duration > 0 ? Math.min(next, duration) : next;
}

/** The played or buffered share of the duration, capped at 100 %. */
export const shareOf = (time: number, duration: number) =>
	Number.isFinite(duration) && duration > 0 ? Math.min(100, Math.max(0, (time / duration) * 100)) : 0;

export interface VideoStartSettings {
	autoplayPreview?: unknown;
	startMutedPreview?: unknown;
	autoplayFullscreen?: unknown;
	startMutedFullscreen?: unknown;
}

export interface VideoStartState {
	paused: boolean;
	muted: boolean;
	volume: number;
	volumeBeforeMute: number;
}

const flag = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

/** How a video starts on a surface, from the plug-in settings and the stored volume. */
export function videoStartState(surface: VideoSurface, settings: VideoStartSettings, storedVolume: number): VideoStartState {
	const preview = surface === 'preview';
	const autoplay = preview ? flag(settings.autoplayPreview, true) : flag(settings.autoplayFullscreen, true);
	const startMuted = preview ? flag(settings.startMutedPreview, true) : flag(settings.startMutedFullscreen, false);
	return {
		paused: !autoplay,
		muted: startMuted || storedVolume === 0,
		volume: storedVolume,
		volumeBeforeMute: storedVolume === 0 ? 1 : storedVolume
	};
}

/** The frame rate as "29.97 fps" from a fraction or a number; other text unchanged. */
export function formatFrameRate(raw: string): string {
	const fraction = /^\s*(-?[\d.]+)\s*\/\s*([\d.]+)\s*$/.exec(raw);
	if (fraction) {
		const n = Number(fraction[1]);
		const d = Number(fraction[2]);
		if (Number.isFinite(n) && Number.isFinite(d) && d > 0) return `${(n / d).toFixed(2)} fps`;
	}
	const n = Number(raw);
	if (raw.trim() !== '' && Number.isFinite(n) && n > 0) return `${n.toFixed(2)} fps`;
	return raw;
}
