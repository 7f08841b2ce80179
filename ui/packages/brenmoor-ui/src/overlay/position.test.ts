// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { computePosition, type AnchorRect, type PopoverPlacement } from './position';

const viewport = { width: 1000, height: 800 };
const rect = (left: number, top: number, width: number, height: number): AnchorRect => ({
	left,
	top,
	width,
	height,
	right: left + width,
	bottom: top + height
});
const anchor = rect(400, 300, 100, 40);

describe('computePosition', () => {
	it.each<[PopoverPlacement, number, number, PopoverPlacement]>([
		['bottom', 400 + (100 - 200) / 2, 340 + 8, 'bottom'],
		['bottom-start', 400, 348, 'bottom-start'],
		['bottom-end', 500 - 200, 348, 'bottom-end'],
		['top', 350, 300 - 100 - 8, 'top'],
		['top-end', 300, 192, 'top-end'],
		['left', 400 - 200 - 8, 300 + (40 - 100) / 2, 'left'],
		['left-start', 192, 300, 'left-start'],
		['right-end', 508, 340 - 100, 'right-end']
	])('places %s on its side and alignment', (placement, x, y, used) => {
		expect(computePosition(anchor, 200, 100, { placement, offset: 8, viewport })).toEqual({ x, y, placement: used });
	});

	it('defaults to bottom with no offset', () => {
		expect(computePosition(anchor, 100, 50, { viewport })).toEqual({ x: 400, y: 340, placement: 'bottom' });
	});

	it('flips a 300px bottom panel under an anchor 100px above the bottom edge to the top', () => {
		const low = rect(100, 680, 80, 20);
		const result = computePosition(low, 200, 300, { placement: 'bottom', viewport });
		expect(result.placement).toBe('top');
		expect(result.y).toBe(680 - 300);
	});

	it.each<[string, AnchorRect, PopoverPlacement, PopoverPlacement]>([
		['top to bottom near the top edge', rect(400, 20, 100, 20), 'top-start', 'bottom-start'],
		['right to left near the right edge', rect(900, 300, 50, 20), 'right', 'left'],
		['left to right near the left edge', rect(30, 300, 50, 20), 'left-end', 'right-end']
	])('flips %s, keeping the alignment', (_, a, placement, used) => {
		expect(computePosition(a, 200, 100, { placement, offset: 4, viewport }).placement).toBe(used);
	});

	it('does not flip when flipping is off, and clamps into the padding instead', () => {
		const low = rect(100, 680, 80, 20);
		const result = computePosition(low, 200, 300, { placement: 'bottom', flip: false, viewport });
		expect(result).toEqual({ x: 40, y: 800 - 300 - 8, placement: 'bottom' });
	});

	it('tries only one flip and then clamps', () => {
		const tall = computePosition(rect(400, 390, 10, 20), 100, 500, { placement: 'bottom', padding: 10, viewport });
		expect(tall.placement).toBe('top');
		expect(tall.y).toBe(10);
	});

	it('clamps the cross axis to the padding', () => {
		expect(computePosition(rect(-50, 100, 20, 20), 200, 100, { placement: 'bottom-start', viewport }).x).toBe(8);
		expect(computePosition(rect(990, 100, 20, 20), 200, 100, { placement: 'bottom-end', padding: 12, viewport }).x).toBe(1000 - 200 - 12);
	});

	it('keeps the start edge of a panel wider than the window visible', () => {
		expect(computePosition(anchor, 1200, 100, { placement: 'bottom', viewport }).x).toBe(8);
	});
});
