// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { PropertyDef, PropertyValue } from '$lib/workspace/model/workspace-fields';
import { boardColumns, dropValue, fixedGroupRows, inferFilterValues, mergeValues, NO_VALUE_KEY, resolveColumnProperty } from './board-model';

const status: PropertyDef = {
	id: 'st',
	name: 'Status',
	type: 'status',
	options: [
		{ id: 'todo', value: 'To Do', sortOrder: 0 },
		{ id: 'doing', value: 'In Progress', sortOrder: 1 },
		{ id: 'done', value: 'Done', sortOrder: 2 }
	]
};
const select: PropertyDef = { id: 'sel', name: 'Kind', type: 'select', options: [{ id: 'k1', value: 'One' }] };
const tags: PropertyDef = { id: 'tg', name: 'Tags', type: 'tags', options: [{ id: 'red', value: 'Red' }, { id: 'blue', value: 'Blue' }] };
const rating: PropertyDef = { id: 'rt', name: 'Rating', type: 'rating' };
const text: PropertyDef = { id: 'tx', name: 'Note', type: 'text' };
const file = (name: string) => ({ name, path: `/w/${name}`, is_file: true, is_dir: false });

describe('board columns', () => {
	it('prefers status over select, and falls back from a stale stored id', () => {
		expect(resolveColumnProperty([select, status], null)?.id).toBe('st');
		expect(resolveColumnProperty([select, status], 'deleted')?.id).toBe('st');
		expect(resolveColumnProperty([select, status], 'sel')?.id).toBe('sel');
		expect(resolveColumnProperty([text, rating], null)).toBeUndefined();
	});

	it('places single options in one column and the rest, but no folders, in the no-value column', () => {
		const values: Record<string, PropertyValue> = { a: { valueText: 'done' }, b: { valueText: 'gone' } };
		const folder = { ...file('dir'), is_file: false, is_dir: true };
		const columns = boardColumns(status, [file('a'), file('b'), file('c'), folder], (f) => values[f.name]);
		expect(columns.map((c) => [c.title, c.files.map((f) => f.name)])).toEqual([
			['To Do', []],
			['In Progress', []],
			['Done', ['a']],
			['No Status', ['b', 'c']]
		]);
	});

	it('shows a two-option tags file in both columns; the no-value column clears it', () => {
		const value: PropertyValue = { selectedOptions: ['red', 'blue'] };
		const columns = boardColumns(tags, [file('a')], () => value);
		expect(columns.filter((c) => c.files.length).map((c) => c.key)).toEqual(['red', 'blue']);
		expect(dropValue('tags', value, 'red', NO_VALUE_KEY)).toEqual({ selectedOptions: [] });
		expect(dropValue('tags', { selectedOptions: ['red'] }, 'red', 'blue')).toEqual({ selectedOptions: ['red', 'blue'] });
	});

	it('writes an option id, clears on the no-value column, and nothing for a reorder', () => {
		expect(dropValue('status', { valueText: 'todo' }, 'todo', 'done')).toEqual({ valueText: 'done' });
		expect(dropValue('status', { valueText: 'todo' }, 'todo', NO_VALUE_KEY)).toEqual({ valueText: null });
		expect(dropValue('status', { valueText: 'todo' }, 'todo', 'todo')).toBeUndefined();
	});
});

describe('board group rows', () => {
	const ratings: Record<string, number> = { a: 5, b: 2 };
	const valueOf = (f: { name: string }) => (ratings[f.name] ? { valueNumber: ratings[f.name] } : undefined);

	it('gives rating rows 5 to 1 with the no-value row last, reversed when descending', () => {
		const asc = fixedGroupRows(rating, 'st', 'asc', [file('a'), file('b'), file('c')], valueOf)!;
		expect(asc.map((r) => r.label)).toEqual(['★★★★★', '★★★★', '★★★', '★★', '★', 'No Rating']);
		expect(asc.map((r) => r.files.map((f) => f.name).join())).toEqual(['a', '', '', 'b', '', 'c']);
		expect(asc[0].target).toEqual({ valueNumber: 5 });
		const desc = fixedGroupRows(rating, 'st', 'desc', [], valueOf)!;
		expect(desc.map((r) => r.id)).toEqual(['rating_1', 'rating_2', 'rating_3', 'rating_4', 'rating_5', '__none__']);
	});

	it('has no fixed rows for the column property itself or a text property', () => {
		expect(fixedGroupRows(status, 'st', 'asc', [], () => undefined)).toBeNull();
		expect(fixedGroupRows(text, 'st', 'asc', [], () => undefined)).toBeNull();
	});
});

describe('values inferred from the filter', () => {
	const cond = (property: string, operator: string, value?: unknown) => ({ type: 'condition' as const, id: Math.random().toString(), property, operator, value: value as never });
	const props = [status, tags, text, rating];

	it.each([
		['one status', { logic: 'and' as const, children: [cond('st', 'is', 'Done')] }, { st: { valueText: 'done' } }],
		['Done and To Do give nothing', { logic: 'and' as const, children: [cond('st', 'is', 'Done'), cond('st', 'is', 'To Do')] }, {}],
		['two tags unite', { logic: 'and' as const, children: [cond('tg', 'contains', 'red'), cond('tg', 'contains', 'blue')] }, { tg: { selectedOptions: ['red', 'blue'] } }],
		['or keeps only what every child gives', { logic: 'or' as const, children: [cond('tx', 'equals', 'x'), { type: 'group' as const, id: 'g', logic: 'and' as const, children: [cond('tx', 'equals', 'x'), cond('rt', 'eq', 3)] }] }, { tx: { valueText: 'x' } }],
		['is empty', { logic: 'and' as const, children: [cond('prop_rt', 'is_empty')] }, { rt: { valueNumber: null } }],
		['other operators give nothing', { logic: 'and' as const, children: [cond('tx', 'contains', 'x'), cond('rt', 'gt', 2)] }, {}]
	])('%s', (_name, filter, expected) => {
		expect(Object.fromEntries(inferFilterValues(filter, props))).toEqual(expected);
	});

	it('lets explicit values win, uniting option lists explicit first', () => {
		const merged = mergeValues(
			new Map([['st', { valueText: 'doing' }], ['tg', { selectedOptions: ['blue'] }]]),
			new Map([['st', { valueText: 'done' }], ['tg', { selectedOptions: ['red', 'blue'] }], ['tx', { valueText: 'x' }]]),
			props
		);
		expect(Object.fromEntries(merged)).toEqual({ st: { valueText: 'doing' }, tg: { selectedOptions: ['blue', 'red'] }, tx: { valueText: 'x' } });
	});
});

describe('a new page in a column', async () => {
	const { createBoardPage } = await import('./board-new-page');
	const host = (over: Record<string, unknown> = {}) => {
		const calls: unknown[] = [];
		return {
			calls,
			createPage: async (after: (e: { path: string; name: string }) => unknown) => {
				await after({ path: '/w/Untitled.md', name: 'Untitled.md' });
				return '/w/Untitled.md';
			},
			writeValues: async (_p: string, _n: string, values: unknown) => (calls.push(values), true),
			isListed: () => true,
			notify: (...args: unknown[]) => calls.push(args),
			...over
		};
	};

	it('writes the column value and the filter values in one batch', async () => {
		const h = host();
		const filter = { logic: 'and' as const, children: [{ type: 'condition' as const, id: 'c', property: 'tx', operator: 'equals', value: 'x' }] };
		await createBoardPage(h, new Map([['st', { valueText: 'doing' }]]), filter, [status, text]);
		expect(h.calls).toEqual([[{ propertyId: 'st', value: { valueText: 'doing' } }, { propertyId: 'tx', value: { valueText: 'x' } }].reverse()]);
	});

	it('says when the values could not be written, or the page is filtered out', async () => {
		const failed = host({ writeValues: async () => false });
		await createBoardPage(failed, new Map([['st', { valueText: 'doing' }]]), null, [status]);
		expect(failed.calls).toEqual([['error', 'Page created without Board properties', 'Quorex could not set its initial Board placement.', 8000]]);
		const hidden = host({ isListed: () => false });
		await createBoardPage(hidden, new Map([['st', { valueText: 'doing' }]]), null, [status]);
		expect(hidden.calls[1]).toEqual(['info', 'New page is hidden by filters', 'The page was created and opened, but it does not match every active filter.', 6000]);
	});
});
