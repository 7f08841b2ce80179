// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DetailsCalculationEngine } from './calculation-engine.svelte';
import { allowedColumnCalculations, formatFileSize, type CalculationSample } from './calculations';
import { aggregateCalculationSamples } from './calculation-samples';
import { FILE_COLUMNS, propertyColumnDefinition, type ColumnDefinition } from './columns';
import { entry } from './test-entries';
import { NO_WORKSPACE } from './workspace-fields';

const col = (id: string) => FILE_COLUMNS.find((c) => c.id === id)!;
const numbers = (...values: number[]): CalculationSample[] => values.map((value) => ({ kind: 'number', value }));
const textProperty = propertyColumnDefinition({ id: 'p', name: 'Notes', type: 'text' });

describe('aggregates', () => {
	it.each<[string, CalculationSample[], string, ColumnDefinition]>([
		['average', numbers(1, 2, 2), '1.7', textProperty],
		['average', numbers(1, 3), '2', textProperty],
		['sum', numbers(0.1, 0.2), '0.3', textProperty],
		['sum', numbers(1024, 512), '1.5 KB', col('size')],
		['sum', [], '', col('size')],
		['range-days', numbers(Date.now()), '', col('modified')],
		['percent-empty', [{ kind: 'text', value: 'x' }, { kind: 'empty' }, { kind: 'text', value: 'y' }, { kind: 'excluded' }], '33%', textProperty],
		['percent-checked', [true, false, false, false].map((value) => ({ kind: 'boolean', value }) as CalculationSample), '25%', textProperty],
		['count-unique', [{ kind: 'text', value: 'a\0b' }, { kind: 'text', value: 'a\0b' }, { kind: 'number', value: 1 }, { kind: 'text', value: '1' }], '3', textProperty]
	])('%s of %j reads %s', (kind, samples, expected, column) => {
		expect(aggregateCalculationSamples(kind as never, samples, column)).toBe(expected);
	});

	it('counts two times of one local day as zero days apart', () => {
		const morning = new Date(2026, 2, 1, 1).getTime();
		const evening = new Date(2026, 2, 1, 23).getTime();
		expect(aggregateCalculationSamples('range-days', numbers(morning, evening), col('modified'))).toBe('0');
	});

	it.each([
		[0, '0 B'],
		[1023, '1023 B'],
		[1536, '1.5 KB'],
		[1048576, '1 MB'],
		[5 * 1024 ** 4, '5120 GB']
	])('formats %i bytes as %s', (bytes, text) => {
		expect(formatFileSize(bytes)).toBe(text);
	});

	it('offers kinds by column', () => {
		expect(allowedColumnCalculations(col('name'))).toEqual(['count', 'count-files', 'count-folders']);
		expect(allowedColumnCalculations(col('size'))).toEqual(['count', 'count-unique', 'sum', 'average', 'min', 'max']);
		expect(allowedColumnCalculations(propertyColumnDefinition({ id: 'b', name: 'Done', type: 'boolean' }))).toContain('percent-checked');
	});
});

describe('DetailsCalculationEngine', () => {
	const files = [entry('..', { is_dir: true }), entry('a', { is_dir: true }), entry('b', { is_dir: true }), entry('x', { size: 1 }), entry('y', { size: 2 }), entry('z', { size: 3 })];
	const sources = () => ({ workspace: NO_WORKSPACE, metadataCell: () => ({ kind: 'none' }) as const });

	it('counts files over the population and sums sizes without folders', () => {
		const engine = new DetailsCalculationEngine(sources);
		engine.sync(files, [{ definition: col('name'), calculation: 'count-files' }, { definition: col('size'), calculation: 'sum' }], 'v1', true);
		expect(engine.result('name', 'count-files')).toEqual({ status: 'ready', text: '3' });
		expect(engine.result('size', 'sum')).toEqual({ status: 'ready', text: '6 B' });
		engine.sync(files.slice(0, 4), [{ definition: col('size'), calculation: 'sum' }], 'v2', true);
		expect(engine.result('size', 'sum')).toEqual({ status: 'ready', text: '1 B' });
	});

	it('stays loading while values are not ready or a sample is still loading', () => {
		let loading = true;
		const meta: ColumnDefinition = { id: 'meta:a:bpm', label: 'BPM', minWidth: 50, defaultWidth: 80, sortable: true, render: 'number', metadata: { providerId: 'a', fieldKey: 'bpm', fieldType: 'number' } };
		const engine = new DetailsCalculationEngine(() => ({
			workspace: NO_WORKSPACE,
			metadataCell: () => (loading ? { kind: 'loading' } : { kind: 'number', value: 120 })
		}));
		engine.sync([entry('s.mp3')], [{ definition: meta, calculation: 'sum' }], 'v', true);
		expect(engine.result(meta.id, 'sum').status).toBe('loading');
		loading = false;
		engine.invalidatePath('/t/s.mp3', 'metadata');
		expect(engine.result(meta.id, 'sum')).toEqual({ status: 'ready', text: '120' });
		engine.sync([entry('s.mp3')], [{ definition: meta, calculation: 'sum' }], 'v', false);
		expect(engine.result(meta.id, 'sum').status).toBe('loading');
	});
});
