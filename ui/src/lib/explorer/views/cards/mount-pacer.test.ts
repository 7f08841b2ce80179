// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MountPacer } from './mount-pacer';

function fakePacer(costs: number[], budgetMs = 10) {
	let clock = 0;
	const frames: (() => void)[] = [];
	const mounted: number[] = [];
	const pacer = new MountPacer({
		budgetMs,
		requestFrame: (run) => frames.push(run),
		cancelFrame: () => {},
		now: () => clock,
		flush: () => (clock += costs[mounted[mounted.length - 1]] ?? 0)
	});
	const runFrame = () => frames.shift()?.();
	return { pacer, mounted, runFrame, frames, request: (i: number) => pacer.request(() => mounted.push(i)) };
}

describe('MountPacer', () => {
	it('mounts in request order, as many per frame as the budget allows, the drawing counted', () => {
		const { mounted, runFrame, request } = fakePacer([4, 4, 4, 4, 4, 4, 4]);
		for (let i = 0; i < 7; i++) request(i);
		expect(mounted).toEqual([]);
		runFrame();
		// 4 + 4 stays under 10 ms; the third reaches it and ends the frame.
		expect(mounted).toEqual([0, 1, 2]);
		runFrame();
		expect(mounted).toEqual([0, 1, 2, 3, 4, 5]);
		runFrame();
		expect(mounted).toEqual([0, 1, 2, 3, 4, 5, 6]);
	});

	it('always mounts one per frame, however slow, and asks for no frame once done', () => {
		const { pacer, mounted, runFrame, frames, request } = fakePacer([50, 50]);
		request(0);
		request(1);
		runFrame();
		expect(mounted).toEqual([0]);
		runFrame();
		expect(mounted).toEqual([0, 1]);
		expect(frames).toHaveLength(0);
		expect(pacer.pending).toBe(0);
	});

	it('drops a withdrawn request, as when a tile scrolls away before its turn', () => {
		const { mounted, runFrame, request } = fakePacer([1, 1, 1]);
		request(0);
		const withdraw = request(1);
		request(2);
		withdraw();
		runFrame();
		expect(mounted).toEqual([0, 2]);
	});
});
