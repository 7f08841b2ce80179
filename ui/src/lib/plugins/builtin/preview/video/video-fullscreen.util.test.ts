import { afterEach, describe, expect, it, vi } from 'vitest';
import { VideoFullscreenSession } from './video-fullscreen.util';

type Doc = Document & { fullscreenElement: Element | null };
const doc = document as Doc;

function setFullscreenElement(element: Element | null) {
	Object.defineProperty(document, 'fullscreenElement', { configurable: true, value: element });
}

/** A window whose full screen follows the page's, as WebKitGTK's does, unless told otherwise. */
function fakeWindow(startsFullscreen: boolean) {
	let fullscreen = startsFullscreen;
	return {
		window: {
			isFullscreen: vi.fn(async () => fullscreen),
			setFullscreen: vi.fn(async (value: boolean) => void (fullscreen = value))
		},
		set: (value: boolean) => (fullscreen = value)
	};
}

function frameThatAccepts(win: { set(v: boolean): void }, { windowFollowsExit }: { windowFollowsExit: boolean }) {
	const frame = document.createElement('div');
	frame.requestFullscreen = vi.fn(async () => {
		setFullscreenElement(frame);
		win.set(true);
	});
	doc.exitFullscreen = vi.fn(async () => {
		setFullscreenElement(null);
		if (windowFollowsExit) win.set(false);
	});
	return frame;
}

afterEach(() => setFullscreenElement(null));

describe('video full screen and the window', () => {
	it.each([
		['the window stays full screen after the page left it', false, false, [false]],
		['the window follows the page by itself', false, true, []],
		['the window was full screen before the player', true, false, []]
	])('leaving the frame: %s', async (_, startsFullscreen, windowFollowsExit, calls) => {
		const win = fakeWindow(startsFullscreen);
		const frame = frameThatAccepts(win, { windowFollowsExit });
		const session = new VideoFullscreenSession(win.window);
		expect(await session.enter(frame, null)).toBe('standard');
		await session.exit(null);
		expect(win.window.setFullscreen.mock.calls.map((c) => c[0])).toEqual(calls);
		expect(session.entered).toBe(false);
	});

	it('the platform’s video-only full screen has no document element to exit: the window is left too', async () => {
		const win = fakeWindow(false);
		const frame = document.createElement('div');
		frame.requestFullscreen = vi.fn(async () => Promise.reject(new Error('refused')));
		const video = document.createElement('video') as HTMLVideoElement & { webkitEnterFullscreen(): void; webkitExitFullscreen(): void };
		video.requestFullscreen = vi.fn(async () => Promise.reject(new Error('refused')));
		video.webkitEnterFullscreen = vi.fn(() => win.set(true));
		video.webkitExitFullscreen = vi.fn();
		const session = new VideoFullscreenSession(win.window);
		expect(await session.enter(frame, video)).toBe('video-webkit');
		await session.exit(video);
		expect(video.webkitExitFullscreen).toHaveBeenCalled();
		expect(win.window.setFullscreen.mock.calls).toEqual([[false]]);
	});

	it('a platform end of the page’s full screen (Escape) leaves the window too; a player that never entered touches nothing', async () => {
		const win = fakeWindow(false);
		const frame = frameThatAccepts(win, { windowFollowsExit: false });
		const session = new VideoFullscreenSession(win.window);
		await session.left();
		expect(win.window.isFullscreen).not.toHaveBeenCalled();
		await session.enter(frame, null);
		setFullscreenElement(null);
		await session.left();
		expect(win.window.setFullscreen.mock.calls).toEqual([[false]]);
	});
});
