// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import {
	captionSidecarPath,
	computeVideoFrame,
	formatFrameRate,
	getBufferedEnd,
	isVideoFileName,
	seekBy,
	seekTimeFromPointer,
	videoStartState
} from './video-player.logic';
import { readPreferences } from './video-player-preferences.svelte';
import { extractVideoEntryMetadata, extractVideoMetadata } from './video-metadata-plugin';

const ranges = (list: [number, number][]) => ({ length: list.length, start: (i: number) => list[i][0], end: (i: number) => list[i][1] });

describe('video player logic', () => {
	it.each([
		['/v/clip.webm', '/v/clip.vtt'],
		['/v/my.clip.MP4', '/v/my.clip.vtt'],
		['/v/noext', '/v/noext.vtt'],
		['/v.d/noext', '/v.d/noext.vtt'],
		['C:\\v\\clip.mkv', 'C:\\v\\clip.vtt']
	])('the caption sidecar of %s is %s', (path, sidecar) => {
		expect(captionSidecarPath(path)).toBe(sidecar);
	});

	it.each([
		['clip.MOV', true],
		['clip.webm', true],
		['clip.txt', false],
		['webm', false]
	])('isVideoFileName(%s) is %s', (name, is) => expect(isVideoFileName(name)).toBe(is));

	it.each([
		['contain letterboxes a wide video', 'contain', { width: 400, height: 400 }, { width: 1920, height: 1080 }, { left: 0, top: 87.5, width: 400, height: 225 }],
		['contain uses 16:9 while the size is unknown', 'contain', { width: 160, height: 180 }, null, { left: 0, top: 45, width: 160, height: 90 }],
		['cover fills the player', 'cover', { width: 400, height: 400 }, { width: 1920, height: 1080 }, { left: 0, top: 0, width: 400, height: 400 }],
		['a player with no size has an empty frame', 'contain', { width: 0, height: 300 }, { width: 10, height: 10 }, { left: 0, top: 0, width: 0, height: 0 }]
	] as const)('%s', (_, fit, container, video, frame) => {
		expect(computeVideoFrame(fit, container, video)).toEqual(frame);
	});

	it.each([
		[[[0, 5], [10, 20]], 12, 20],
		[[[0, 5], [10, 20]], 7, 20],
		[[[0, 5], [10, 20]], 25, 20],
		[[[8, 9]], 2, 9],
		[[], 3, 0]
	] as [[number, number][], number, number][])('buffered %j at %s ends at %s', (list, time, end) => {
		expect(getBufferedEnd(ranges(list), time)).toBe(end);
	});

	it('seeks from the pointer and by steps within the duration', () => {
		const track = { left: 100, width: 200 };
		expect([seekTimeFromPointer(150, track, 60), seekTimeFromPointer(50, track, 60), seekTimeFromPointer(400, track, 60)]).toEqual([15, 0, 60]);
		expect([seekBy(5, -10, 60), seekBy(55, 10, 60), seekBy(5, 10, NaN)]).toEqual([0, 60, 15]);
	});

	it.each([
		['preview', {}, 1, { paused: false, muted: true, volume: 1, volumeBeforeMute: 1 }],
		['fullscreen', {}, 0.5, { paused: false, muted: false, volume: 0.5, volumeBeforeMute: 0.5 }],
		['fullscreen', {}, 0, { paused: false, muted: true, volume: 0, volumeBeforeMute: 1 }],
		['preview', { autoplayPreview: false, startMutedPreview: false }, 1, { paused: true, muted: false, volume: 1, volumeBeforeMute: 1 }],
		['fullscreen', { autoplayFullscreen: false, startMutedFullscreen: true }, 1, { paused: true, muted: true, volume: 1, volumeBeforeMute: 1 }]
	] as const)('starts on %s with settings %j and volume %s', (surface, settings, volume, state) => {
		expect(videoStartState(surface, settings, volume)).toEqual(state);
	});

	it.each([
		['30000/1001', '29.97 fps'],
		['25', '25.00 fps'],
		['25/0', '25/0'],
		['variable', 'variable']
	])('frame rate %s shows %s', (raw, shown) => expect(formatFrameRate(raw)).toBe(shown));

	it('reads stored preferences with their defaults and clamps', () => {
		expect(readPreferences({})).toEqual({ loop: true, volume: 1, captionsEnabled: true, fitMode: 'contain' });
		expect(readPreferences({ loop: false, volume: 3, fitMode: 'stretch' })).toMatchObject({ loop: false, volume: 1, fitMode: 'contain' });
		expect(readPreferences({ volume: -1, fitMode: 'cover' })).toMatchObject({ volume: 0, fitMode: 'cover' });
	});

	it('extracts the video fields only from non-blank raw keys', () => {
		expect(extractVideoMetadata({ Width: '1920', Height: '1080', FrameRate: '30000/1001', VideoCodec: 'vp9', Title: ' ' })).toEqual({
			width: 1920,
			height: 1080,
			dimensions: '1920 × 1080',
			frameRateFormatted: '29.97 fps',
			videoCodec: 'vp9'
		});
	});

	it('leaves the tags of an .ogg holding audio alone to the audio fields', () => {
		const entry = (name: string) => ({ name, path: `/m/${name}`, is_dir: false, is_file: true });
		expect(extractVideoEntryMetadata(entry('song.ogg'), { Title: 'Song', Artist: 'A' })).toEqual({});
		expect(extractVideoEntryMetadata(entry('film.ogg'), { VideoCodec: 'theora', Title: 'Film' })).toEqual({ videoCodec: 'theora', title: 'Film' });
		expect(extractVideoEntryMetadata(entry('talk.webm'), { AudioCodec: 'opus', Title: 'Talk' })).toEqual({ audioCodec: 'opus', title: 'Talk' });
	});
});

describe('video player preferences', () => {
	it('loads once, and a change made while loading is not overwritten by the stored value', async () => {
		const { VideoPlayerPreferences } = await import('./video-player-preferences.svelte');
		let release!: () => void;
		const gate = new Promise<void>((r) => (release = r));
		const stored: Record<string, unknown> = { loop: false, captionsEnabled: true, volume: 0.4 };
		const storage = {
			get: vi.fn(async (key: string) => {
				await gate;
				return stored[key];
			}),
			set: vi.fn(async () => {}),
			delete: vi.fn(),
			keys: vi.fn()
		};
		const prefs = new VideoPlayerPreferences(() => storage);
		const loading = prefs.load();
		prefs.set('captionsEnabled', false);
		release();
		await Promise.all([loading, prefs.load()]);
		expect([prefs.loop, prefs.volume, prefs.captionsEnabled]).toEqual([false, 0.4, false]);
		expect(storage.get).toHaveBeenCalledTimes(4);
		expect(storage.set).toHaveBeenCalledWith('captionsEnabled', false);
	});
});
