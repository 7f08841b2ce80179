import { describe, expect, it, vi } from 'vitest';
import { createPerf, type PerfEnvironment, type PerfSettings } from './perf';
import { installMetadataMetricListener, traceMetadataMetric, WorkspaceRuntimeMetrics, type MetadataExtractionMetric } from './perf-metrics';

function fakeEnv() {
	let clock = 1000;
	const marks = new Map<string, number>();
	const measures = new Set<string>();
	const frames: (() => void)[] = [];
	const out = { groupCollapsed: vi.fn(), groupEnd: vi.fn(), log: vi.fn(), error: vi.fn(), table: vi.fn() };
	const env: PerfEnvironment = {
		now: () => clock,
		epochMs: () => 1700000000000,
		mark: (name) => void marks.set(name, clock),
		measure: (name, start) => {
			measures.add(name);
			return marks.has(start) ? clock - marks.get(start)! : undefined;
		},
		clear: (name) => {
			marks.delete(name);
			measures.delete(name);
		},
		requestFrame: (cb) => void frames.push(cb),
		console: out
	};
	return {
		env,
		out,
		marks,
		measures,
		advance: (ms: number) => (clock += ms),
		runFrame: () => frames.splice(0).forEach((f) => f())
	};
}

const DEV: PerfSettings = { development: true, enabled: true, scopes: '', detail: false, slowMs: '' };
const SCOPES = ['nav', 'details', 'metadata', 'workspace-runtime', 'other'];

describe('trace settings', () => {
	it.each([
		['release build with traces on', { ...DEV, development: false }, []],
		['development build with traces off', { ...DEV, enabled: false }, []],
		['"nav,metadata,*"', { ...DEV, scopes: 'nav,metadata,*' }, SCOPES],
		['empty list', { ...DEV, scopes: '' }, SCOPES],
		['"nav, details"', { ...DEV, enabled: 'true', scopes: 'nav, details' }, ['nav', 'details']]
	])('%s', (_, settings, enabled) => {
		const perf = createPerf(settings as PerfSettings, fakeEnv().env);
		for (const scope of SCOPES) {
			expect(perf.isPerfScopeEnabled(scope)).toBe(enabled.includes(scope));
			expect(perf.startTrace(scope, 'x') !== null).toBe(enabled.includes(scope));
		}
	});

	it('a release build installs no metadata metric listener and does not count', () => {
		const perf = createPerf({ ...DEV, development: false, detail: true }, fakeEnv().env);
		const listen = vi.fn();
		expect(installMetadataMetricListener(listen, perf)).toBeNull();
		expect(listen).not.toHaveBeenCalled();
		expect(perf.isPerfDetailEnabled()).toBe(false);
		perf.count('layout-settled.request');
		expect(perf.counters()).toEqual({});
	});

	it('a development build counts without traces on', () => {
		const perf = createPerf({ ...DEV, enabled: false }, fakeEnv().env);
		perf.count('layout-settled.request');
		perf.count('layout-settled.request');
		perf.count('layout-settled.emit');
		expect(perf.counters()).toEqual({ 'layout-settled.request': 2, 'layout-settled.emit': 1 });
	});

	it.each([
		['', 500],
		['abc', 500],
		['20', 20]
	])('slow threshold %j is %d ms', (slowMs, threshold) => {
		const f = fakeEnv();
		const perf = createPerf({ ...DEV, slowMs }, f.env);
		const below = perf.startTrace('nav', 'below')!;
		f.advance(threshold - 1);
		below.end();
		expect(f.out.groupCollapsed).not.toHaveBeenCalled();
		const at = perf.startTrace('nav', 'at')!;
		f.advance(threshold);
		at.end();
		expect(f.out.groupCollapsed).toHaveBeenCalledWith(`[perf:nav] at (${threshold.toFixed(2)} ms)`);
		expect(f.out.table).toHaveBeenCalledTimes(2);
	});
});

describe('a trace', () => {
	it('is named, marks and measures its steps, and removes its marks at the end', () => {
		const f = fakeEnv();
		const perf = createPerf({ ...DEV, detail: true }, f.env);
		const trace = perf.startTrace('nav', 'navigateTo', { path: '/a' })!;
		expect(trace.id).toBe('trace-1-1700000000000');
		const next = perf.startTrace('nav', 'next')!;
		expect(next.id).toBe('trace-2-1700000000000');
		next.cancel();
		trace.mark('listing-start');
		expect(trace.steps).toEqual([]);
		trace.mark('hit', { cacheHit: true });
		f.advance(12.3456);
		trace.measure('listing-load', 'listing-start', { inFlightReuse: true });
		trace.logStep('read-directory', 3.14159, { status: 'error', error: 'Permission denied' });
		trace.logStep('total', 20);
		expect([...f.marks.keys()]).toEqual([
			`brenmoor-colored:${trace.id}:start`,
			`brenmoor-colored:${trace.id}:listing-start`,
			`brenmoor-colored:${trace.id}:hit`
		]);
		expect([...f.measures]).toEqual([`brenmoor-colored:${trace.id}:listing-load:measure`]);
		trace.end({ status: 'error', error: new Error('Listing failed') });

		expect(f.marks.size).toBe(0);
		expect(f.measures.size).toBe(0);
		expect(f.out.groupCollapsed).toHaveBeenCalledWith('[perf:nav] navigateTo (12.35 ms)');
		expect(f.out.log.mock.calls).toEqual([
			['hit', '0 ms', { cacheHit: true }],
			['listing-load', '12.35 ms', { inFlightReuse: true }],
			['read-directory', '3.14 ms', { status: 'error', error: 'Permission denied' }],
			['total', '20 ms', {}]
		]);
		expect(f.out.error).toHaveBeenCalledWith('Listing failed');
		expect(f.out.groupEnd).toHaveBeenCalledTimes(1);
		expect(f.out.table).toHaveBeenCalledWith([
			{ '#': 1, step: 'hit', ms: 0, status: 'ok', notes: 'cache hit' },
			{ '#': 2, step: 'listing-load', ms: 12.35, status: 'ok', notes: 'reused in-flight load' },
			{ '#': 3, step: 'read-directory', ms: 3.14, status: 'error', notes: 'Permission denied' },
			{ '#': 4, step: 'total', ms: 20, status: 'error', notes: 'Listing failed' }
		]);
	});

	it.each([
		['detail off, fast, ok: summary only', { detail: false }, { status: 'ok' }, false],
		['detail on', { detail: true }, {}, true],
		['status error', { detail: false }, { status: 'error', error: 'x' }, true]
	])('%s', (_, settings, end, grouped) => {
		const f = fakeEnv();
		const trace = createPerf({ ...DEV, ...settings }, f.env).startTrace('details', 'd')!;
		trace.end(end);
		expect(f.out.groupCollapsed).toHaveBeenCalledTimes(grouped ? 1 : 0);
		expect(f.out.table).toHaveBeenCalledTimes(1);
	});

	it('uses its own group label, threshold and summary rows', () => {
		const f = fakeEnv();
		const rows = vi.fn(() => [{ '#': '2.95', step: 'Workspace load (total)', ms: 1, status: 'ok', notes: '' }]);
		const trace = createPerf(DEV, f.env).startTrace('nav', 'n', undefined, { slowThresholdMs: 5, groupLabel: 'Label', formatSummaryRows: rows })!;
		f.advance(5);
		trace.end({ status: 'ok' });
		expect(f.out.groupCollapsed).toHaveBeenCalledWith('Label');
		expect(rows).toHaveBeenCalledWith(trace, 'ok', undefined);
		expect(f.out.table).toHaveBeenCalledWith(rows.mock.results[0].value);
	});

	it.each(['end', 'cancel'] as const)('does nothing after %s', (how) => {
		const f = fakeEnv();
		const trace = createPerf({ ...DEV, detail: true }, f.env).startTrace('nav', 'n')!;
		trace[how]();
		const printed = f.out.table.mock.calls.length;
		trace.mark('m', { a: 1 });
		trace.measure('m2', 'start');
		trace.logStep('s', 1);
		trace.end();
		trace.cancel();
		expect(trace.steps).toEqual([]);
		expect(f.out.table).toHaveBeenCalledTimes(printed);
		expect(f.marks.size).toBe(0);
		expect(trace.finished).toBe(how === 'end');
		expect(trace.cancelled).toBe(how === 'cancel');
	});
});

describe('measureAsync and waitPaint', () => {
	it('passes the result or the failure through a one-step trace', async () => {
		const f = fakeEnv();
		const perf = createPerf({ ...DEV, detail: true }, f.env);
		await expect(perf.measureAsync('nav', 'ok', async () => { f.advance(2); return 7; })).resolves.toBe(7);
		await expect(perf.measureAsync('nav', 'bad', () => Promise.reject(new Error('boom')))).rejects.toThrow('boom');
		expect(f.out.table.mock.calls).toEqual([
			[[{ '#': 1, step: 'ok', ms: 2, status: 'ok', notes: '' }]],
			[[{ '#': 1, step: 'bad', ms: 0, status: 'error', notes: 'boom' }]]
		]);
		expect(f.out.error).toHaveBeenCalledWith('boom');
	});

	it('runs the function without a trace when traces are off', async () => {
		const f = fakeEnv();
		await expect(createPerf({ ...DEV, development: false }, f.env).measureAsync('nav', 'x', () => 3)).resolves.toBe(3);
		expect(f.out.table).not.toHaveBeenCalled();
	});

	it('calls back after two frames with the time they took', () => {
		const f = fakeEnv();
		const got = vi.fn();
		createPerf(DEV, f.env).waitPaint(got);
		f.advance(8.004);
		f.runFrame();
		expect(got).not.toHaveBeenCalled();
		f.advance(8);
		f.runFrame();
		expect(got).toHaveBeenCalledWith(16);
	});
});

describe('metric traces', () => {
	const metric: MetadataExtractionMetric = {
		path: '/p/a.jpg', lane: 'native', extractor: 'image', queueWaitMs: 1.5, blockingWaitMs: 2, cacheReadMs: 0.25, extractionMs: 10,
		cacheWriteMs: 1, queued: 0, active: 1, cacheHit: true, inFlightReuse: false, timedOut: false, fileSize: 10, outcome: 'success'
	};

	it('listens in a development build with the scope on and traces each metric event', async () => {
		const f = fakeEnv();
		const perf = createPerf({ ...DEV, scopes: 'metadata', detail: true }, f.env);
		let handler: ((m: unknown) => void) | undefined;
		const listen = vi.fn(async (_: string, h: (m: never) => void) => { handler = h as never; return () => {}; });
		await installMetadataMetricListener(listen as never, perf);
		expect(listen).toHaveBeenCalledWith('metadata-extraction-metric', expect.any(Function));
		handler!(metric);
		expect(f.out.groupCollapsed).toHaveBeenCalledWith('[perf:metadata] image native (0.00 ms)');
		expect(f.out.table).toHaveBeenCalledWith([{ '#': 1, step: 'total', ms: 14.75, status: 'success', notes: 'cache hit' }]);
		expect(installMetadataMetricListener(listen as never, createPerf({ ...DEV, scopes: 'nav' }, f.env))).toBeNull();
	});

	it('keeps running workspace runtime totals per metric and Workspace Folder', () => {
		const f = fakeEnv();
		const metrics = new WorkspaceRuntimeMetrics(createPerf(DEV, f.env));
		metrics.record({ metric: 'cells', workspaceId: 'w1', requestedCells: 4, returnedCells: 3 });
		metrics.record({ metric: 'cells', workspaceId: 'w1', requestedCells: 2, returnedCells: 2, count: 2 });
		metrics.record({ metric: 'cells', requestedCells: 1 });
		expect(metrics.totals('cells', 'w1')).toEqual({ events: 2, count: 3, requestedCells: 6, returnedCells: 5, entriesWalked: 0, bytesHashed: 0 });
		expect(metrics.totals('cells')).toMatchObject({ events: 1, requestedCells: 1 });
		expect(f.out.table).toHaveBeenCalledTimes(3);
		traceMetadataMetric(metric, createPerf({ ...DEV, development: false }, f.env));
		expect(f.out.table).toHaveBeenCalledTimes(3);
	});
});
