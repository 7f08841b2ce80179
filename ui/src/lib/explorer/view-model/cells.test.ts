// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatExtractedMetadataValue, getCellDisplayValue, metadataCellView } from './cells';
import { FILE_COLUMNS, propertyColumnDefinition, type ColumnDefinition } from './columns';
import { entry } from './test-entries';

const col = (id: string) => FILE_COLUMNS.find((c) => c.id === id)!;
const context = { formatDate: (ms: number, withTime: boolean) => `${new Date(ms).toISOString().slice(0, 10)}${withTime ? ' t' : ''}` };

describe('display values', () => {
	const folder = entry('docs', { is_dir: true, modified: 5 });
	const file = entry('a.md', { size: 1536, created: Date.UTC(2026, 0, 2), modified: null });

	it.each([
		['size', folder, 'Directory'],
		['size', file, '1.5 KB'],
		['modified', folder, ''],
		['modified', file, '2026-01-02 t'],
		['type', folder, 'Folder']
	])('%s of %s', (id, f, shown) => {
		expect(getCellDisplayValue(f, col(id), undefined, context)).toBe(shown);
	});

	it('shows formula results by their state and dates joined by an en dash', () => {
		const column = propertyColumnDefinition({ id: 'f', name: 'F', type: 'formula', outputKind: 'date-range' });
		expect(getCellDisplayValue(file, column, { formulaResult: { status: 'pending' } }, context)).toBe('Updating…');
		expect(getCellDisplayValue(file, column, { formulaResult: { status: 'error', code: 'x', message: 'Division by zero' } }, context)).toBe('Division by zero');
		const range = { formulaResult: { status: 'ready' as const, value: { kind: 'date' as const, start: Date.UTC(2026, 0, 1), end: Date.UTC(2026, 0, 3) } } };
		expect(getCellDisplayValue(file, column, range, context)).toBe('2026-01-01 – 2026-01-03');
	});

	it('shows option names of select and tags cells, not their ids, and a number through its display', () => {
		const options = [
			{ id: 'o1', value: 'Read' },
			{ id: 'o2', value: 'Later' }
		];
		const select = propertyColumnDefinition({ id: 's', name: 'S', type: 'select', options });
		const tags = propertyColumnDefinition({ id: 'tags', name: 'Tags', type: 'tags', options });
		expect(getCellDisplayValue(file, select, { valueText: 'o1' }, context)).toBe('Read');
		expect(getCellDisplayValue(file, tags, { selectedOptions: ['o2', 'gone', 'o1'] }, context)).toBe('Later, Read');
		const price = propertyColumnDefinition({ id: 'p', name: 'Price', type: 'number', config: { displayAs: 'number-currency-usd' } });
		const formatNumber = (v: number, c: ColumnDefinition) => `${c.property?.config?.displayAs}:${v}`;
		expect(getCellDisplayValue(file, price, { valueNumber: 12.5 }, { ...context, formatNumber })).toBe('number-currency-usd:12.5');
	});

	it.each([
		['date', { valueDate: Date.UTC(2026, 2, 10) }, '2026-03-10'],
		['date', { valueDate: Date.UTC(2026, 2, 10), valueDateEnd: Date.UTC(2026, 2, 20) }, '2026-03-10 → 2026-03-20'],
		['calendar', { valueDate: Date.UTC(2026, 2, 10), valueDateEnd: Date.UTC(2026, 2, 20), valueDateIncludeTime: true }, '2026-03-10 t → 2026-03-20 t'],
		['date', { valueDateEnd: Date.UTC(2026, 2, 20) }, '']
	])('a %s cell shows the start and the end of a range: %j', (type, value, shown) => {
		expect(getCellDisplayValue(file, propertyColumnDefinition({ id: 'd', name: 'D', type }), value, context)).toBe(shown);
	});

	it('reads an unrated file as nothing, a rating as its number and time values as hh:mm:ss', () => {
		const rating = propertyColumnDefinition({ id: 'r', name: 'R', type: 'rating' });
		expect([undefined, {}, { valueNumber: null }].map((v) => getCellDisplayValue(file, rating, v, context))).toEqual([null, null, null]);
		expect(getCellDisplayValue(file, rating, { valueNumber: 3 }, context)).toBe(3);
		expect(getCellDisplayValue(file, propertyColumnDefinition({ id: 't', name: 'T', type: 'time' }), { valueNumber: 3725 }, context)).toBe('01:02:05');
	});
});

describe('metadata cells', () => {
	const bpm: ColumnDefinition = { id: 'meta:a:bpm', label: 'BPM', minWidth: 50, defaultWidth: 80, sortable: true, render: 'number', metadata: { providerId: 'a', fieldKey: 'bpm', fieldType: 'number' } };
	const sources = (status: string, data?: Record<string, unknown>) => ({ status: () => status, data: () => data });

	it.each([
		['loading', undefined, { kind: 'loading' }],
		['ready', undefined, { kind: 'none' }],
		['ready', { bpm: 120 }, { kind: 'number', value: 120 }],
		['ready', { bpm: 'n/a' }, { kind: 'number', value: null }]
	])('status %s with %j', (status, data, view) => {
		expect(metadataCellView(entry('s.mp3'), bpm, sources(status, data))).toEqual(view);
	});

	it('folders and the parent entry are blank', () => {
		expect(metadataCellView(entry('d', { is_dir: true }), bpm, sources('ready', { bpm: 1 }))).toEqual({ kind: 'none' });
	});

	it.each([
		['string', ['a', '', null, 'b'], 'a, b'],
		['number', 'x', null],
		['date', 'yesterday', 'yesterday'],
		['string', { nested: true }, ''],
		['string', true, true]
	])('formats a %s value %j', (type, raw, shown) => {
		expect(formatExtractedMetadataValue(type, raw)).toEqual(shown);
	});
});
