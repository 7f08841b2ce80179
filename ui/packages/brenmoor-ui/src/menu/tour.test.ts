import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import Tour from './Tour.svelte';
import { tourCardPosition, tourCutout, waitForStablePosition } from './tour';

afterEach(() => cleanup());

const vp = { width: 1000, height: 800 };
const rect = { left: 100, top: 700, right: 200, bottom: 740, width: 100, height: 40 };

describe('tour placement', () => {
	it('centres the card without a target, for "center", or before measuring', () => {
		expect(tourCardPosition(null, { width: 300, height: 200 }, 'bottom', 6, vp)).toEqual({ left: 350, top: 300, side: null });
		expect(tourCardPosition(rect, null, 'bottom', 6, vp)).toEqual({ left: 350, top: 325, side: null });
		expect(tourCardPosition(rect, { width: 300, height: 200 }, 'center', 6, vp).side).toBeNull();
	});

	it('flips a bottom card above a target near the window bottom, offset by the gap plus 8px', () => {
		const p = tourCardPosition(rect, { width: 300, height: 200 }, 'bottom', 6, vp);
		expect(p.side).toBe('top');
		expect(p.top).toBe(700 - 200 - 14);
	});

	it('grows the cut-out by the gap', () => {
		expect(tourCutout(rect, 6)).toEqual({ x: 94, y: 694, width: 112, height: 52 });
	});

	it('waits for three still frames, or 1500ms at most', async () => {
		const frames: (() => void)[] = [];
		const frame = (cb: () => void) => void frames.push(cb);
		let y = 0;
		let t = 0;
		const done = vi.fn();
		void waitForStablePosition(() => ({ left: 0, top: y }), frame, () => t).then(done);
		const run = async (n: number) => {
			for (let i = 0; i < n; i++) frames.shift()?.();
			await Promise.resolve();
		};
		y = 10;
		await run(1);
		await run(2);
		expect(done).not.toHaveBeenCalled();
		await run(1);
		expect(done).toHaveBeenCalled();
		const capped = vi.fn();
		void waitForStablePosition(() => ({ left: 0, top: (y += 5) }), frame, () => (t += 600)).then(capped);
		await run(3);
		expect(capped).toHaveBeenCalled();
	});
});

describe('Tour keys', () => {
	it('Right moves on and finishes on the last step; Left goes back; Escape closes', async () => {
		const onClose = vi.fn();
		const onChange = vi.fn();
		const steps = [{ title: 'One' }, { title: 'Two', target: () => null }];
		const view = render(Tour, { props: { steps, open: true, onClose, onChange, scrollIntoViewOptions: false } });
		await tick();
		expect(view.getByText('One')).toBeTruthy();
		await fireEvent.keyDown(window, { key: 'ArrowRight' });
		await tick();
		await tick();
		flushSync();
		expect(onChange).toHaveBeenCalledWith(1);
		expect(view.getByText('Finish')).toBeTruthy();
		expect(view.container.querySelector('.tour__cutout')).toBeNull();
		await fireEvent.keyDown(window, { key: 'ArrowLeft' });
		await tick();
		await tick();
		expect(onChange).toHaveBeenLastCalledWith(0);
		await fireEvent.keyDown(window, { key: 'Escape' });
		expect(onClose).toHaveBeenCalledOnce();
		flushSync();
		expect(view.container.querySelector('[role=dialog]')).toBeNull();
	});

	it('cuts the spotlight around a target that appears after its card shows, and follows it when it moves', async () => {
		vi.useFakeTimers();
		try {
			let target: HTMLElement | null = null;
			const view = render(Tour, { props: { steps: [{ title: 'Late', target: () => target }], open: true, scrollIntoViewOptions: false } });
			await vi.advanceTimersByTimeAsync(300);
			expect(view.container.querySelector('.tour__cutout')).toBeNull();
			let box = { left: 40, top: 30, width: 100, height: 20 };
			target = document.createElement('div');
			target.getBoundingClientRect = () => ({ ...box, right: box.left + box.width, bottom: box.top + box.height, x: box.left, y: box.top, toJSON: () => ({}) });
			document.body.append(target);
			await vi.advanceTimersByTimeAsync(300);
			const cut = () => ['x', 'y', 'width'].map((k) => Number(view.container.querySelector('.tour__cutout')?.getAttribute(k)));
			expect(cut()).toEqual([34, 24, 112]);
			box = { left: 200, top: 30, width: 100, height: 20 };
			await vi.advanceTimersByTimeAsync(300);
			expect(cut()).toEqual([194, 24, 112]);
			target.remove();
		} finally {
			vi.useRealTimers();
		}
	});

	it('names the step dots and closes on Finish', async () => {
		const onClose = vi.fn();
		const view = render(Tour, { props: { steps: [{ title: 'Only' }], open: true, onClose } });
		expect(view.getByRole('button', { name: 'Go to step 1: Only' })).toBeTruthy();
		await fireEvent.click(view.getByText('Finish'));
		expect(onClose).toHaveBeenCalledOnce();
	});
});
