import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { contentWidth, watchBarWidths, type LayoutSettledSource } from './saved-views-bar';

// A fake event bus holding only the shell's settled event.
function fakeBus() {
	const handlers = new Set<() => void>();
	const onLayoutSettled: LayoutSettledSource = (handler) => {
		handlers.add(handler);
		return () => handlers.delete(handler);
	};
	return { onLayoutSettled, settle: () => handlers.forEach((h) => h()), size: () => handlers.size };
}

let resized: (() => void)[] = [];
beforeEach(() => {
	vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
	resized = [];
	globalThis.ResizeObserver = class {
		constructor(cb: () => void) {
			resized.push(cb);
		}
		observe() {}
		unobserve() {}
		disconnect() {
			resized = [];
		}
	} as unknown as typeof ResizeObserver;
});
afterEach(() => vi.useRealTimers());

describe('watchBarWidths', () => {
	it('reads in the next frame after start, after a settled layout and after a resize', () => {
		const bus = fakeBus();
		const read = vi.fn();
		watchBarWidths(document.createElement('div'), read, bus.onLayoutSettled);
		expect(read).not.toHaveBeenCalled();
		vi.advanceTimersToNextFrame();
		expect(read).toHaveBeenCalledTimes(1);

		bus.settle();
		vi.advanceTimersToNextFrame();
		expect(read).toHaveBeenCalledTimes(2);

		resized[0]();
		vi.advanceTimersToNextFrame();
		expect(read).toHaveBeenCalledTimes(3);
	});

	it('reads once for several events in one frame', () => {
		const bus = fakeBus();
		const read = vi.fn();
		watchBarWidths(document.createElement('div'), read, bus.onLayoutSettled);
		bus.settle();
		resized[0]();
		bus.settle();
		vi.advanceTimersToNextFrame();
		expect(read).toHaveBeenCalledTimes(1);
	});

	it('stops listening and drops a pending read when stopped', () => {
		const bus = fakeBus();
		const read = vi.fn();
		const stop = watchBarWidths(document.createElement('div'), read, bus.onLayoutSettled);
		stop();
		expect(bus.size()).toBe(0);
		bus.settle();
		vi.advanceTimersToNextFrame();
		expect(read).not.toHaveBeenCalled();
	});
});

describe('contentWidth', () => {
	it('leaves out the padding', () => {
		const node = document.createElement('div');
		node.style.padding = '2px 8px';
		Object.defineProperty(node, 'clientWidth', { value: 416 });
		expect(contentWidth(node)).toBe(400);
	});
});
