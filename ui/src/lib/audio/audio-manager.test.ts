import { describe, expect, it, vi } from 'vitest';
import {
	AudioManager,
	isPlayableAudioFile,
	shouldPreferAudioPlaybackProxy,
	shouldRequestProxyOnError,
	type AudioRepeatMode
} from './audio-manager.svelte';
import { AudioPlayback } from './audio-playback.svelte';
import type { AppPlatform } from '$lib/app/platform';

const file = (name: string) => ({ name, path: `/music/${name}`, is_dir: false, is_file: true });

function manager(names: string[] = [], repeat: AudioRepeatMode = 'off') {
	let n = 0;
	const emit = vi.fn();
	const m = new AudioManager({ emit, newId: () => `t${++n}` });
	if (names.length) m.replaceQueue(names.map(file), { autoplay: true });
	m.setRepeat(repeat);
	emit.mockClear();
	return { m, emit };
}

const names = (m: AudioManager) => m.queue.map((t) => t.name);

describe('AudioManager', () => {
	it.each([
		['off', 2, 'paused'],
		['all', 0, 'playing'],
		['one', 2, 'playing']
	] as const)('next at the last track with repeat %s goes to %i and is %s', (repeat, index, state) => {
		const { m, emit } = manager(['a.mp3', 'b.mp3', 'c.mp3'], repeat);
		m.next();
		m.next();
		emit.mockClear();
		m.next();
		expect(m.currentIndex).toBe(index);
		expect(m.playbackState).toBe(state);
		expect(emit.mock.calls.some(([id]) => id === 'core.audio.track.changed')).toBe(repeat !== 'off');
	});

	it('removing the current last track makes the new last current; removing an earlier one moves the index down', () => {
		const { m, emit } = manager(['a.mp3', 'b.mp3', 'c.mp3']);
		m.next();
		m.next();
		emit.mockClear();
		m.removeFromQueue(m.queue[2].id);
		expect([names(m), m.currentTrack?.name]).toEqual([['a.mp3', 'b.mp3'], 'b.mp3']);
		m.removeFromQueue(m.queue[0].id);
		expect([m.currentIndex, m.currentTrack?.name]).toEqual([0, 'b.mp3']);
		expect(emit.mock.calls.map(([id]) => id).slice(0, 2)).toEqual(['core.audio.queue.changed', 'core.audio.track.changed']);
		m.removeFromQueue('unknown');
		m.removeFromQueue(m.queue[0].id);
		expect([m.currentIndex, m.playbackState]).toEqual([-1, 'idle']);
	});

	it('moving the current track keeps it current; out-of-range moves do nothing', () => {
		const { m } = manager(['a.mp3', 'b.mp3', 'c.mp3']);
		m.moveQueueItem(0, 2);
		expect([names(m), m.currentIndex, m.currentTrack?.name]).toEqual([['b.mp3', 'c.mp3', 'a.mp3'], 2, 'a.mp3']);
		m.moveQueueItem(1, 5);
		expect(names(m)).toEqual(['b.mp3', 'c.mp3', 'a.mp3']);
	});

	it('playNow, replaceQueue and addToQueue set the queue and the intent', () => {
		const { m, emit } = manager();
		m.addToQueue(file('a.mp3'));
		expect([m.currentIndex, m.playbackState]).toEqual([0, 'idle']);
		m.replaceQueue([file('x.mp3'), file('y.mp3')], { startIndex: 9 });
		expect([m.currentIndex, m.playbackState]).toEqual([1, 'paused']);
		m.playNow(file('z.mp3'));
		expect([names(m), m.playbackState]).toEqual([['z.mp3'], 'playing']);
		expect(emit.mock.calls.at(-1)).toEqual(['core.audio.track.changed', { trackId: 't4', path: '/music/z.mp3', index: 0 }]);
		m.playNow(m.queue[0], { autoplay: false });
		expect([m.queue[0].id, m.playbackState]).toEqual(['t4', 'paused']);
	});

	it('seek and volume clamp; an error leaves by play', () => {
		const { m, emit } = manager(['a.mp3']);
		m.syncEngineClock(3, 120);
		m.seek(500);
		expect(m.currentTime).toBe(120);
		m.seek(-2);
		expect(m.currentTime).toBe(0);
		m.setVolume(1.5);
		expect(m.volume).toBe(1);
		m.reportPlaybackError('Playback error (code 3)');
		expect(emit).toHaveBeenCalledWith('core.audio.playback.error', { trackId: 't1', message: 'Playback error (code 3)' });
		m.togglePlayback();
		expect(m.playbackState).toBe('playing');
	});
});

describe('audio helpers', () => {
	it.each([
		['song.mp3', true],
		['song.flac', true],
		['tune.mid', false],
		['notes.txt', false],
		['..', false]
	])('isPlayableAudioFile(%s) is %s', (name, playable) => {
		expect(isPlayableAudioFile(file(name))).toBe(playable);
	});

	it.each([
		['/a/x.m4a', 'windows', true],
		['/a/X.ALAC', 'windows', true],
		['/a/x.mp3', 'windows', false],
		['/a/x.m4a', 'linux', false],
		['/a/x.m4a', 'macos', false]
	] as [string, AppPlatform, boolean][])('shouldPreferAudioPlaybackProxy(%s, %s) is %s', (path, platform, prefer) => {
		expect(shouldPreferAudioPlaybackProxy(path, platform)).toBe(prefer);
	});

	it.each([
		[3, false, false, true],
		[4, false, false, true],
		[2, false, false, false],
		[null, false, false, false],
		[3, true, false, false],
		[3, false, true, false]
	])('code %s (proxy active %s, failed %s) asks for the proxy: %s', (code, proxyActive, proxyFailed, asks) => {
		expect(shouldRequestProxyOnError({ code, proxyActive, proxyFailed })).toBe(asks);
	});
});

describe('AudioPlayback', () => {
	function playback(platform: AppPlatform, proxy: (path: string) => Promise<string>) {
		const { m, emit } = manager();
		const requestProxy = vi.fn(proxy);
		const host = {
			platform: () => platform,
			fetchMetadata: async () => null,
			resolveCover: async () => null,
			requestProxy,
			afterUpdate: (run: () => void) => run(),
			resume: vi.fn()
		};
		return { m, emit, p: new AudioPlayback(m, host), requestProxy, host };
	}

	it.each(['linux', 'windows', 'macos'] as AppPlatform[])('a fatal decode error on %s asks for the proxy once per track', async (platform) => {
		const { m, p, requestProxy } = playback(platform, async () => '/cache/a.wav');
		m.playNow(file('a.mp3'));
		p.syncTrack();
		expect(p.source).toBe('/__quorex/asset/music%2Fa.mp3');
		p.handleMediaError(3, 12);
		await vi.waitFor(() => expect(p.proxy).not.toBeNull());
		expect(p.source).toBe('/__quorex/asset/cache%2Fa.wav');
		expect(p.takeResumeTime()).toBe(12);
		p.handleMediaError(4, 0);
		expect(requestProxy).toHaveBeenCalledTimes(1);
		expect([m.playbackState, requestProxy.mock.calls[0][0]]).toEqual(['error', '/music/a.mp3']);
	});

	it('a failed proxy is not asked again for the track, and a non-fatal error reports its code', async () => {
		const { m, p, requestProxy, emit } = playback('linux', async () => Promise.reject(new Error('ffmpeg missing')));
		m.playNow(file('a.mp3'));
		p.syncTrack();
		p.handleMediaError(4, 0);
		await vi.waitFor(() => expect(p.failedProxyTrackId).toBe(m.currentTrack!.id));
		expect(emit).toHaveBeenCalledWith('core.audio.playback.error', expect.objectContaining({ message: 'ffmpeg missing' }));
		p.handleMediaError(4, 0);
		expect(requestProxy).toHaveBeenCalledTimes(1);
		p.handleMediaError(2, 0);
		expect(emit).toHaveBeenLastCalledWith('core.audio.playback.error', expect.objectContaining({ message: 'Playback error (code 2)' }));
	});

	it('on Windows an .m4a waits for the proxy before it has a source; an answer for a replaced track is dropped', async () => {
		let answer!: (path: string) => void;
		const { m, p } = playback('windows', () => new Promise((r) => (answer = r)));
		m.playNow(file('a.m4a'));
		p.syncTrack();
		expect([p.source, p.proxyLoading]).toEqual([null, true]);
		m.playNow(file('b.mp3'));
		p.syncTrack();
		answer('/cache/a.wav');
		await Promise.resolve();
		expect([p.proxy, p.source]).toEqual([null, '/__quorex/asset/music%2Fb.mp3']);
	});
});
