// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { syncAudioMediaSession, type AudioMediaSessionSnapshot } from './audio-media-session';

class FakeMetadata {
	constructor(readonly init: { title: string }) {}
}

function fakeNavigator() {
	const session = { metadata: null as FakeMetadata | null, playbackState: 'none', setActionHandler: vi.fn() };
	let reads = 0;
	const nav = {
		get mediaSession() {
			reads++;
			return session;
		}
	} as unknown as Navigator;
	return { nav, session, reads: () => reads };
}

const manager = { play: vi.fn(), pause: vi.fn(), previous: vi.fn(), next: vi.fn() } as unknown as AudioMediaSessionSnapshot['manager'];
const snapshot = (state: AudioMediaSessionSnapshot['state'], trackName: string | null): AudioMediaSessionSnapshot => ({
	manager,
	state,
	trackName,
	display: null,
	coverUrl: null
});

describe("the operating system's media controls", () => {
	afterEach(() => vi.unstubAllGlobals());

	it('are left alone by a player that never played, and cleared once a published track stops', () => {
		vi.stubGlobal('MediaMetadata', FakeMetadata);
		const { nav, session, reads } = fakeNavigator();
		syncAudioMediaSession(snapshot('idle', null), nav);
		expect(reads()).toBe(0);

		syncAudioMediaSession(snapshot('playing', 'Track 1.mp3'), nav);
		expect(session.metadata?.init.title).toBe('Track 1.mp3');
		expect(session.playbackState).toBe('playing');

		syncAudioMediaSession(snapshot('idle', null), nav);
		expect(session.metadata).toBeNull();
		expect(session.playbackState).toBe('none');
		expect(session.setActionHandler).toHaveBeenLastCalledWith('nexttrack', null);
	});
});
