import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getAudioManager, resetAudioManagerForTests } from '$lib/audio/audio-manager.svelte';
import { provideWindowAudio, windowAudioManager } from '$lib/audio/window-audio';
import AudioToolbar from './AudioToolbar.svelte';

const song = { name: 'song.mp3', path: '/music/song.mp3', is_dir: false, is_file: true, category: 'audio' };

afterEach(() => {
	cleanup();
	provideWindowAudio(null);
	resetAudioManagerForTests();
});

describe('the audio preview toolbar', () => {
	it('plays through the window player made with its event host, even when shown before that player', async () => {
		const emit = vi.fn();
		let release!: () => void;
		const held = new Promise<void>((resolve) => (release = resolve));
		const make = vi.fn(async () => {
			await held;
			return getAudioManager({ emit });
		});
		provideWindowAudio(make);
		render(AudioToolbar, { file: song });
		const play = screen.getByRole('button', { name: /play/i });
		await fireEvent.click(play);
		release();
		const manager = await windowAudioManager();
		await vi.waitFor(() => expect(manager.currentTrack?.path).toBe(song.path));
		expect(make).toHaveBeenCalledTimes(1);
		expect(emit.mock.calls.map(([id]) => id)).toEqual(['core.audio.queue.changed', 'core.audio.track.changed']);
		await vi.waitFor(() => expect(screen.getByRole('button', { name: /pause/i })).toBeTruthy());
		await fireEvent.click(screen.getByRole('button', { name: /pause/i }));
		await vi.waitFor(() => expect(manager.playbackState).toBe('paused'));
	});

	it('tries a failed load of the player again on its next use', async () => {
		const made = getAudioManager({ emit: () => {} });
		const make = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(made);
		provideWindowAudio(make);
		await expect(windowAudioManager()).rejects.toThrow('offline');
		await expect(windowAudioManager()).resolves.toBe(made);
		await expect(windowAudioManager()).resolves.toBe(made);
		expect(make).toHaveBeenCalledTimes(2);
	});
});
