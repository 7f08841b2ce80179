// @vitest-environment node
// The places the core gives a listing by a property's stored values (its `listing_ranks_test.cpp`
// table, the same values) order it as this sort does: by place, flipped for a descending
// sort, and equal places by name.
import { describe, expect, it } from 'vitest';
import { sortFiles, type SortOrder } from './sorting';
import { entry, workspaceWith } from './test-entries';
import { NO_METADATA, type PropertyDef, type PropertyValue } from './workspace-fields';

const files = ['c.txt', 'e.txt', 'a.txt', 'd.txt', 'b.txt'].map((name) => entry(name));
const options = [
	{ id: 'red', value: 'Red', sortOrder: 0 },
	{ id: 'green', value: 'Green', sortOrder: 1 },
	{ id: 'blue', value: 'Blue', sortOrder: 2 }
];

const cases: { type: string; values: Record<string, PropertyValue>; places: Record<string, number> }[] = [
	{ type: 'number', values: { 'a.txt': { valueNumber: 5 }, 'b.txt': { valueNumber: -2 }, 'c.txt': { valueNumber: 5 } }, places: { 'a.txt': 2, 'b.txt': 0, 'c.txt': 2, 'd.txt': 1, 'e.txt': 1 } },
	{ type: 'date', values: { 'a.txt': { valueDate: 2000 }, 'b.txt': { valueDate: 1000 } }, places: { 'a.txt': 2, 'b.txt': 1, 'c.txt': 0, 'd.txt': 0, 'e.txt': 0 } },
	{ type: 'boolean', values: { 'c.txt': { valueBoolean: true }, 'd.txt': { valueBoolean: false } }, places: { 'a.txt': 0, 'b.txt': 0, 'c.txt': 1, 'd.txt': 0, 'e.txt': 0 } },
	{ type: 'select', values: { 'a.txt': { valueText: 'blue' }, 'b.txt': { selectedOptions: ['red'] }, 'c.txt': { valueText: 'blue' } }, places: { 'a.txt': 1, 'b.txt': 0, 'c.txt': 1, 'd.txt': 2, 'e.txt': 2 } },
	{ type: 'multi-select', values: { 'a.txt': { selectedOptions: ['red', 'green'] }, 'b.txt': { selectedOptions: ['blue'] } }, places: { 'a.txt': 2, 'b.txt': 1, 'c.txt': 0, 'd.txt': 0, 'e.txt': 0 } }
];

describe('the core\'s places by a property', () => {
	it.each(cases.flatMap((c) => (['asc', 'desc'] as SortOrder[]).map((order) => ({ ...c, order }))))('$type $order', ({ type, values, places, order }) => {
		const property = { id: 'p', name: 'P', type, options } as PropertyDef;
		const workspace = workspaceWith(property, values);
		const sorted = sortFiles(files, [{ property: 'p', order }], { foldersFirst: true, workspace, metadata: NO_METADATA }).map((f) => f.name);
		const flip = order === 'desc' ? -1 : 1;
		const byPlace = files
			.map((f) => f.name)
			.sort((a, b) => flip * (places[a] - places[b]) || (a < b ? -1 : 1));
		expect(sorted).toEqual(byPlace);
	});
});
