// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { resizeDock, shiftGroupWeights } from './dock-geometry';

describe('dock geometry', () => {
	it.each<['left' | 'right' | 'bottom', number, number, number, number]>([
		['left', 256, 100, 0, 356],
		['left', 256, -200, 0, 200],
		['right', 360, 50, 0, 310],
		['right', 360, -1000, 0, 1360],
		['bottom', 200, 0, -1000, 600],
		['bottom', 200, 0, 150, 100]
	])('%s dock from %i moved by (%i, %i) is %i', (position, start, dx, dy, expected) => {
		expect(resizeDock(position, start, dx, dy)).toBe(expected);
	});

	it('moves weight between neighbours and stops each at 0.2', () => {
		expect(shiftGroupWeights(0.5, 0.5, 100, 400, 1)).toEqual([0.75, 0.25]);
		expect(shiftGroupWeights(0.5, 0.5, 10_000, 400, 1)).toEqual([0.8, 0.2]);
		expect(shiftGroupWeights(0.5, 0.5, -10_000, 400, 1)).toEqual([0.2, 0.8]);
		expect(shiftGroupWeights(0.5, 0.5, 100, 0, 1)).toEqual([0.5, 0.5]);
	});
});
