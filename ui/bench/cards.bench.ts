// @vitest-environment node
// The card views' layout at 10,000 entries: Grid rows and their offsets, the Masonry wall, and
// a board's columns, each against a 16 ms frame.
import { bench, describe } from 'vitest';
import { gridRows } from '../src/lib/explorer/views/cards/card-geometry';
import { GridRowHeights } from '../src/lib/explorer/views/grid/grid-rows.svelte';
import { layoutMasonry, masonryColumnCount, masonryContentWidth, masonryTargetWidth } from '../src/lib/explorer/views/masonry/masonry-layout';
import { boardColumns } from '../src/lib/explorer/views/boards/board-model';
import type { PropertyDef } from '../src/lib/workspace/model/workspace-fields';

const N = 10_000;
const files = Array.from({ length: N }, (_, i) => ({ name: `IMG_${i}.jpg`, path: `/photos/IMG_${i}.jpg`, is_file: true, is_dir: false }));
const status: PropertyDef = {
	id: 'status',
	name: 'Status',
	type: 'status',
	options: ['Not Started', 'In Progress', 'Done'].map((value, i) => ({ id: `o${i}`, value, sortOrder: i }))
};
const values = new Map(files.map((f, i) => [f.path, { valueText: i % 4 === 3 ? null : `o${i % 3}` }]));

describe(`card views at ${N.toLocaleString('en')} entries (goal: 16 ms a layout)`, () => {
	const heights = new GridRowHeights(() => 0, () => {});
	bench('Grid: rows of 6 and their offsets', () => {
		const rows = gridRows(files, 6);
		heights.offsets(rows.map((r) => r.key), 181, 12);
	}, { iterations: 50, warmupIterations: 10 });
	bench('Masonry: shortest-column placement at 1600 px', () => {
		const content = masonryContentWidth(1600);
		layoutMasonry(files, content, masonryColumnCount(content, masonryTargetWidth(92)), (f) => 0.5 + (f.name.length % 5) / 2);
	}, { iterations: 50, warmupIterations: 10 });
	bench('Boards: status columns', () => {
		boardColumns(status, files, (f) => values.get(f.path));
	}, { iterations: 50, warmupIterations: 10 });
});
