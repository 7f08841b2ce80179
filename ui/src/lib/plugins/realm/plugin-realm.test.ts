import { afterEach, describe, expect, it } from 'vitest';
import { openRealmFrame, prewarmRealmFrames, realmHost, releaseWarmRealmFrames } from './plugin-realm';

const never = new Promise<string>(() => {});
const frames = () => [...realmHost().querySelectorAll('iframe')];

afterEach(() => {
	releaseWarmRealmFrames();
	realmHost().replaceChildren();
});

describe('frames loaded ahead of the plug-ins', () => {
	it('are sandboxed and hidden, taken by hidden frames before any new one, and the rest removed', async () => {
		const first = prewarmRealmFrames(2);
		// The first at once, the others in a later task.
		expect(frames()).toHaveLength(1);
		await Promise.all([first, prewarmRealmFrames(2)]);
		const warm = frames();
		expect(warm).toHaveLength(2);
		for (const frame of warm) {
			expect(frame.getAttribute('sandbox')).toBe('allow-scripts');
			expect(frame.hidden).toBe(true);
			expect(frame.getAttribute('src')).toBe('/__quorex/plugin-realm');
		}

		void openRealmFrame(realmHost(), never, async () => null, { hidden: true, title: 'acme.one' }).catch(() => {});
		expect(frames()).toEqual(warm);
		expect(warm[0].title).toBe('acme.one');

		releaseWarmRealmFrames();
		expect(frames()).toEqual([warm[0]]);
		void openRealmFrame(realmHost(), never, async () => null, { hidden: true, title: 'acme.two' }).catch(() => {});
		expect(frames()).toHaveLength(2);
		expect(frames()[1].title).toBe('acme.two');
	});

	it('after the first, wait until the window has drawn its first rows, then are made together', async () => {
		let drawn!: () => void;
		const made = prewarmRealmFrames(4, new Promise<void>((resolve) => (drawn = resolve)));
		// The first at once, so the frames' process starts beside the window's own work.
		expect(frames()).toHaveLength(1);
		for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
		expect(frames()).toHaveLength(1);
		drawn();
		await made;
		expect(frames()).toHaveLength(4);
	});

	it('are not taken by a frame drawn in its own place', () => {
		prewarmRealmFrames(1);
		const place = document.createElement('div');
		document.body.append(place);
		void openRealmFrame(place, never, async () => null, { title: 'acme.view' }).catch(() => {});
		expect(place.querySelector('iframe')?.hidden).toBe(false);
		expect(frames()[0].title).toBe('');
		place.remove();
	});

	it('count a frame opened before they reached it as made, and stop once released', async () => {
		const three = prewarmRealmFrames(3);
		void openRealmFrame(realmHost(), never, async () => null, { hidden: true, title: 'acme.one' }).catch(() => {});
		void openRealmFrame(realmHost(), never, async () => null, { hidden: true, title: 'acme.two' }).catch(() => {});
		await three;
		expect(frames().map((f) => f.title)).toEqual(['acme.one', 'acme.two', '']);
		releaseWarmRealmFrames();
		const five = prewarmRealmFrames(5);
		releaseWarmRealmFrames();
		await five;
		expect(frames().map((f) => f.title)).toEqual(['acme.one', 'acme.two']);
	});
});
