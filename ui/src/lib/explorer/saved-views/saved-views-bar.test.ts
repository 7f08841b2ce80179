// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { layoutSavedViewStrip, moreLabel, suggestSavedViewName, type StripMeasures } from './saved-views-bar';
import { moveItem, writeBackVisibleOrder } from './saved-views-bar';

const ids = ['a', 'b', 'c', 'd', 'e'];
const measures = (width: number, pill = 100): StripMeasures => ({
	width,
	pills: new Map(ids.map((id) => [id, pill])),
	plus: 24,
	create: 140,
	more: 80
});

describe('layoutSavedViewStrip', () => {
	it.each([
		['unmeasured width shows every pill', ids, 'a', measures(0), { kind: 'all', shown: ids }],
		['all pills and the plus fit', ids, 'a', measures(5 * 100 + 24 + 5 * 4), { kind: 'all', shown: ids }],
		// 3 pills + more + plus + 4 gaps = 300 + 80 + 24 + 16
		['the most pills that fit with the drop-down', ids, 'a', measures(420), { kind: 'partial', shown: ['a', 'b', 'c'], hidden: ['d', 'e'] }],
		['the active view replaces the last shown pill', ids, 'e', measures(420), { kind: 'partial', shown: ['a', 'b', 'e'], hidden: ['c', 'd'] }],
		['below two pills the strip collapses', ids, 'a', measures(250), { kind: 'collapsed' }],
		['no views: the dashed create button when it fits', [], null, measures(200), { kind: 'create' }],
		['no views and no room: collapsed', [], null, measures(100), { kind: 'collapsed' }]
	])('%s', (_why, list, active, m, expected) => {
		expect(layoutSavedViewStrip(list, active, m)).toEqual(expected);
	});

	it('shows every pill while one is not measured yet', () => {
		const m = measures(120);
		expect(layoutSavedViewStrip([...ids, 'new'], 'a', m)).toEqual({ kind: 'all', shown: [...ids, 'new'] });
	});

	it('names the hidden views in the drop-down', () => {
		expect(moreLabel(2)).toEqual({ label: '+ 2 more', title: '2 more saved views' });
	});
});

describe('suggestSavedViewName', () => {
	it.each([
		['Grid', [], 'Grid'],
		['Grid', ['Grid', ' Grid 2 '], 'Grid 3'],
		['Grid', ['grid'], 'Grid'],
		['Details', ['Details', 'Details 3'], 'Details 2']
	])('%s among %j gives %s', (mode, names, expected) => {
		expect(suggestSavedViewName(mode, names)).toBe(expected);
	});
});

describe('pill reordering', () => {
	it.each([
		['all shown: the new order is the order', ['a', 'b', 'c'], ['b', 'a', 'c'], ['b', 'a', 'c']],
		['partial: the second visible pill dragged first; the hidden ones keep their places', ['a', 'b', 'c', 'd', 'e'], ['e', 'a'], ['e', 'b', 'c', 'd', 'a']],
		['the active pill shown in place of the last: only visible places change', ['a', 'b', 'c', 'd'], ['a', 'd', 'b'], ['a', 'd', 'c', 'b']]
	])('%s', (_why, full, visible, expected) => {
		expect(writeBackVisibleOrder(full, visible)).toEqual(expected);
	});

	it('moves one item as the live drag shows it', () => {
		expect(moveItem(['a', 'b', 'c'], 2, 0)).toEqual(['c', 'a', 'b']);
		expect(moveItem(['a', 'b', 'c'], 0, 5)).toEqual(['b', 'c', 'a']);
	});
});
