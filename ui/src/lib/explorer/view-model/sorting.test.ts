// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { SortService } from './sort-service.svelte';
import { collationLocale, sortFiles, type SortContext, type SortCriteria } from './sorting';
import { entry, workspaceWith } from './test-entries';
import { NO_METADATA, NO_WORKSPACE, type PropertyDef, type PropertyValue } from './workspace-fields';

const plainContext: SortContext = { foldersFirst: true, workspace: NO_WORKSPACE, metadata: NO_METADATA };
const names = (list: { name: string }[]) => list.map((e) => e.name);


describe('sortFiles', () => {
	const big = entry('zeta', { is_dir: true, size: 10_000 });
	const files = [entry('b.txt', { size: 5 }), entry('a.txt', { size: 5 }), entry('c.txt', { size: 9 }), big, entry('..', { is_dir: true })];

	it.each<[string, SortCriteria[], boolean, string[]]>([
		['size desc ties break by name ascending', [{ property: 'size', order: 'desc' }], true, ['..', 'zeta', 'c.txt', 'a.txt', 'b.txt']],
		['folders first keeps a large folder out of the files', [{ property: 'size', order: 'asc' }], true, ['..', 'zeta', 'a.txt', 'b.txt', 'c.txt']],
		// A folder's size cell reads "Directory": it sorts as no size, below every file's.
		['folders and files interleave when folders-first is off', [{ property: 'size', order: 'desc' }], false, ['..', 'c.txt', 'a.txt', 'b.txt', 'zeta']],
		['names sort as text, not numbers', [{ property: 'name', order: 'asc' }], true, ['..', 'zeta', 'a.txt', 'b.txt', 'c.txt']]
	])('%s', (_name, criteria, foldersFirst, expected) => {
		expect(names(sortFiles(files, criteria, { ...plainContext, foldersFirst }))).toEqual(expected);
	});

	it.each([
		{ type: 'number', values: [3, 1, 2].map((valueNumber) => ({ valueNumber })) },
		{ type: 'boolean', values: [true, false, true].map((valueBoolean) => ({ valueBoolean })) }
	])('reads each entry\'s $type value once, however many comparisons the sort makes', ({ type, values }) => {
		const property = { id: 'p', name: 'P', type } as PropertyDef;
		const list = Array.from({ length: 300 }, (_, i) => entry(`f${i}`));
		const byName: Record<string, PropertyValue> = Object.fromEntries(list.map((f, i) => [f.name, values[i % 3]]));
		const workspace = workspaceWith(property, byName);
		const read = vi.spyOn(workspace, 'getPropertyValueByFileId');
		const sorted = sortFiles(list, [{ property: 'p', order: 'desc' }], { ...plainContext, workspace });
		expect(read).toHaveBeenCalledTimes(list.length);
		const sortedValues = sorted.map((f) => byName[f.name]);
		const key = (v: PropertyValue) => v.valueNumber ?? (v.valueBoolean ? 1 : 0);
		expect(sortedValues.map(key)).toEqual(list.map((f) => key(byName[f.name])).sort((a, b) => b - a));
	});

	it.each<[string, SortCriteria]>([
		['size descending', { property: 'size', order: 'desc' }],
		['size ascending', { property: 'size', order: 'asc' }],
		['modified descending', { property: 'modified', order: 'desc' }],
		['created ascending', { property: 'created', order: 'asc' }]
	])('orders folders, which show no size or dates, by name whatever the order: %s', (_name, criterion) => {
		const folders = [
			entry('beta', { is_dir: true, size: 4096, modified: 1, created: 9 }),
			entry('alpha', { is_dir: true, size: 8192, modified: 5, created: 1 }),
			entry('gamma', { is_dir: true, size: 0, modified: 3, created: 4 })
		];
		expect(names(sortFiles(folders, [criterion], plainContext))).toEqual(['alpha', 'beta', 'gamma']);
	});

	it.each([
		['en-US-u-va-posix', 'en-US'],
		['de-DE-u-co-phonebk-va-posix', 'de-DE-u-co-phonebk'],
		['en-US', 'en-US']
	])('orders names in %s as %s: a POSIX variant would put every capital first', (resolved, used) => {
		expect(collationLocale(resolved)).toBe(used);
	});

	it('orders "file10" before "file2" and tells case apart only after the letters', () => {
		const list = [entry('file2'), entry('file10'), entry('B'), entry('a'), entry('A')];
		expect(names(sortFiles(list, [{ property: 'name', order: 'asc' }], plainContext))).toEqual(['a', 'A', 'B', 'file10', 'file2']);
	});

	it('puts missing metadata values last ascending and first descending', () => {
		const values: Record<string, number> = { 'x.mp3': 3, 'y.mp3': 1 };
		const metadata = { readyValue: (e: { name: string }) => (e.name in values ? { value: values[e.name], type: 'number' } : undefined) };
		const list = [entry('x.mp3'), entry('none.mp3'), entry('y.mp3')];
		const context = { ...plainContext, metadata };
		expect(names(sortFiles(list, [{ property: 'meta:audio:bpm', order: 'asc' }], context))).toEqual(['y.mp3', 'x.mp3', 'none.mp3']);
		expect(names(sortFiles(list, [{ property: 'meta:audio:bpm', order: 'desc' }], context))).toEqual(['none.mp3', 'x.mp3', 'y.mp3']);
	});

	it('orders a select property by option order, and by option ids when an option was deleted', () => {
		const property: PropertyDef = { id: 'p', name: 'Stage', type: 'select', options: [{ id: 'late', value: 'Late' }, { id: 'early', value: 'Early' }] };
		const values = { a: { selectedOptions: ['early'] }, b: { selectedOptions: ['late'] }, c: {} };
		const context = { ...plainContext, workspace: workspaceWith(property, values) };
		const list = [entry('a'), entry('b'), entry('c')];
		expect(names(sortFiles(list, [{ property: 'p', order: 'asc' }], context))).toEqual(['b', 'a', 'c']);
		const gone = { a: { selectedOptions: ['zz-deleted'] }, b: { selectedOptions: ['late'] } };
		const context2 = { ...plainContext, workspace: workspaceWith(property, gone) };
		expect(names(sortFiles([entry('a'), entry('b')], [{ property: 'p', order: 'asc' }], context2))).toEqual(['b', 'a']);
	});

	it('compares ratings and tags as numbers with missing values as 0', () => {
		const property: PropertyDef = { id: 'tags', name: 'Tags', type: 'tags' };
		const values = { a: { selectedOptions: ['x', 'y'] }, b: { selectedOptions: ['x'] } };
		const context = { ...plainContext, workspace: workspaceWith(property, values) };
		expect(names(sortFiles([entry('a'), entry('b'), entry('c')], [{ property: 'tags', order: 'asc' }], context))).toEqual(['c', 'b', 'a']);
	});
});

describe('SortService', () => {
	const service = () => {
		const requestViewValues = vi.fn();
		return { s: new SortService({ context: () => plainContext, requestViewValues }), requestViewValues };
	};

	it('keeps at least name ascending and each property once', () => {
		const { s, requestViewValues } = service();
		expect(s.addSort('size')).toBe(1);
		expect(s.addSort('size', 'desc')).toBeUndefined();
		s.removeSort(0);
		s.removeSort(0);
		expect(s.criteria).toEqual([{ property: 'name', order: 'asc' }]);
		s.criteria = [];
		expect(s.criteria).toEqual([{ property: 'name', order: 'asc' }]);
		expect(requestViewValues).toHaveBeenCalled();
	});

	it('cycles the first criterion through name, size, created, modified and flips its order', () => {
		const { s } = service();
		const seen = [s.mode];
		for (let i = 0; i < 4; i++) {
			s.cycleMode();
			seen.push(s.mode);
		}
		expect(seen).toEqual(['name', 'size', 'created', 'modified', 'name']);
		s.mode = 'extension';
		s.cycleMode();
		expect(s.mode).toBe('name');
		s.toggleOrder();
		expect(s.order).toBe('desc');
	});

	it('reorders only with two different in-range indexes', () => {
		const { s } = service();
		s.addSort('size');
		s.addSort('modified');
		s.reorderSort(2, 0);
		s.reorderSort(1, 1);
		s.reorderSort(0, 9);
		expect(s.criteria.map((c) => c.property)).toEqual(['modified', 'name', 'size']);
	});
});
