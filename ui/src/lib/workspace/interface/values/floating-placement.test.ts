// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { floatingMinWidth, placeAtPoint, placeBelowTrigger } from './floating-placement';

const rect = (left: number, top: number, width: number, height: number) => ({ left, top, width, height, right: left + width, bottom: top + height });
const win = (width: number, height: number) => ({ width, height });

describe('a value editor floating below its trigger', () => {
	it.each([
		// name, trigger, panel, window, expected corner
		['opens 4 px below the trigger start', rect(100, 50, 300, 20), { width: 300, height: 200 }, win(1200, 800), { left: 100, top: 74 }],
		['moves above when it would come within 8 px of the bottom', rect(100, 600, 300, 20), { width: 300, height: 200 }, win(1200, 800), { left: 100, top: 396 }],
		['stays below when it ends exactly 8 px above the bottom', rect(100, 568, 300, 20), { width: 300, height: 200 }, win(1200, 800), { left: 100, top: 592 }],
		['is pushed left to stay 8 px inside the right edge', rect(1100, 50, 80, 20), { width: 256, height: 200 }, win(1200, 800), { left: 936, top: 74 }],
		['keeps 8 px from the left edge', rect(2, 50, 80, 20), { width: 256, height: 200 }, win(1200, 800), { left: 8, top: 74 }],
		['keeps 8 px from the top when neither side has room', rect(100, 150, 300, 20), { width: 300, height: 500 }, win(1200, 520), { left: 100, top: 8 }],
		['a panel taller than the window keeps its top edge visible', rect(100, 700, 300, 20), { width: 300, height: 900 }, win(1200, 800), { left: 100, top: 8 }],
		['a panel wider than the window keeps its start edge visible', rect(10, 50, 100, 20), { width: 700, height: 100 }, win(600, 800), { left: 8, top: 74 }]
	])('%s', (_name, trigger, panel, viewport, expected) => {
		expect(placeBelowTrigger(trigger, panel, viewport)).toEqual(expected);
	});

	it.each([
		['a narrow trigger still gives 220 px', rect(0, 0, 90, 20), true, 220],
		['a wide trigger gives its own width', rect(0, 0, 340.4, 20), true, 341],
		['without matching, 220 px whatever the trigger', rect(0, 0, 340, 20), false, 220],
		['without a trigger, 220 px', null, true, 220]
	])('least width: %s', (_name, trigger, match, width) => {
		expect(floatingMinWidth(trigger, match)).toBe(width);
	});

	it('opens at a point, above it near the bottom, inside the window', () => {
		expect(placeAtPoint({ x: 40, y: 60 }, { width: 220, height: 100 }, win(800, 600))).toEqual({ left: 40, top: 60 });
		expect(placeAtPoint({ x: 700, y: 550 }, { width: 220, height: 100 }, win(800, 600))).toEqual({ left: 572, top: 450 });
	});
});
