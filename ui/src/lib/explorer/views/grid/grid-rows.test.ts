import { describe, expect, it } from 'vitest';
import { anchorShift, GridRowHeights, rowWindow } from './grid-rows.svelte';

function frames() {
	const queue: (() => void)[] = [];
	return { request: (run: () => void) => queue.push(run), flush: () => queue.splice(0).forEach((run) => run()) };
}

describe('grid rows', () => {
	it('batches measurements per frame and keeps the place when a row above grows', () => {
		const f = frames();
		const rows = new GridRowHeights(f.request, () => {});
		const keys = ['r0', 'r1', 'r2', 'r3'];
		let offsets = rows.offsets(keys, 100, 12);
		expect(offsets[4]).toBe(400);
		let shift = 0;
		rows.measure('r0', 149.2, (changed) => (shift = anchorShift(offsets, keys, changed, 100, 12, rows.measured, 250)));
		rows.measure('r3', 88, (changed) => (shift = anchorShift(offsets, keys, changed, 100, 12, rows.measured, 250)));
		expect(rows.measured.size).toBe(0);
		f.flush();
		expect(shift).toBe(150 + 12 - 100);
		offsets = rows.offsets(keys, 100, 12);
		expect([...offsets]).toEqual([0, 162, 262, 362, 462]);
	});

	it('drops measurements when the layout key changes', () => {
		const f = frames();
		const rows = new GridRowHeights(f.request, () => {});
		rows.setLayoutKey('a');
		rows.measure('r0', 50);
		f.flush();
		expect(rows.measured.get('r0')).toBe(50);
		rows.setLayoutKey('b');
		expect(rows.measured.size).toBe(0);
	});

	it('mounts the rows in view with two rows of overscan', () => {
		const offsets = new Float64Array(Array.from({ length: 51 }, (_, i) => i * 100));
		expect(rowWindow(offsets, 1000, 300)).toEqual({ first: 8, last: 15 });
	});
});
