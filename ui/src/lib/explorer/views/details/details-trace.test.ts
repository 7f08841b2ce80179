// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { createPerf, type PerfEnvironment } from '$lib/app/debug/perf';
import { DetailsEditorTrace, DetailsTrace, type DetailsTraceView } from './details-trace';

function setup(scopes = 'details') {
	let clock = 0;
	const frames = new Map<number, () => void>();
	let next = 1;
	const table = vi.fn();
	const env: PerfEnvironment = {
		now: () => clock,
		epochMs: () => 1,
		mark: () => {},
		measure: () => 0,
		clear: () => {},
		requestFrame: (cb) => void frames.set(next++, cb),
		console: { groupCollapsed: vi.fn(), groupEnd: vi.fn(), log: vi.fn(), error: vi.fn(), table }
	};
	const perf = createPerf({ development: true, enabled: true, scopes, detail: false, slowMs: '' }, env);
	const trace = new DetailsTrace(perf, {
		now: () => clock,
		request: (cb) => (frames.set(next, cb), next++),
		cancel: (h) => void frames.delete(h)
	});
	let depth = 2;
	let queueListener: (() => void) | null = null;
	const view: DetailsTraceView = {
		queueDepth: () => depth,
		watchQueue: (l) => ((queueListener = l), () => (queueListener = null)),
		visibleRows: () => 20,
		passiveCellCount: () => 80,
		activeEditorCount: () => 0
	};
	const frame = (ms: number) => {
		clock += ms;
		const due = [...frames.entries()];
		frames.clear();
		for (const [, cb] of due) cb();
	};
	return { perf, trace, view, table, frame, drain: () => ((depth = 0), queueListener?.()), watching: () => queueListener !== null, frames };
}

const steps = (table: ReturnType<typeof vi.fn>) => (table.mock.calls[0][0] as { step: string }[]).map((r) => r.step);

describe('DetailsTrace', () => {
	it('ends once the first rows painted and the metadata queue is empty', () => {
		const t = setup();
		t.trace.listingReady('/d', 100, t.view);
		t.frame(16);
		t.frame(60);
		expect(t.table).not.toHaveBeenCalled();
		t.drain();
		expect(steps(t.table)).toEqual([
			'listing-ready',
			'long-frame',
			'first-row-painted',
			'metadata-queue',
			'visible-enrichment-settled',
			'details-useful',
			'passive-cell-count',
			'active-editor-count'
		]);
		expect(t.watching()).toBe(false);
		expect(t.frames.size).toBe(0);
		t.trace.listingReady('/d', 100, t.view);
		expect(t.watching()).toBe(false);
	});

	it('does nothing when the scope is off, and a cancelled trace prints nothing', () => {
		const off = setup('nav');
		off.trace.listingReady('/d', 1, off.view);
		expect(off.watching()).toBe(false);
		const t = setup();
		t.trace.listingReady('/d', 1, t.view);
		t.trace.cancel();
		t.frame(16);
		t.frame(16);
		t.drain();
		expect(t.table).not.toHaveBeenCalled();
	});
});

describe('DetailsEditorTrace', () => {
	it('times each edit from its start until painted and counts the editors left once it closed', () => {
		const t = setup();
		const editors = new DetailsEditorTrace(t.perf);
		let left = 1;
		const view = { retainedEditors: () => left };
		editors.editing({ filePath: '/d/a.txt', columnId: 'name' }, view);
		t.frame(16);
		t.frame(16);
		editors.editing({ filePath: '/d/a.txt', columnId: 'name' }, view);
		expect(t.table).not.toHaveBeenCalled();
		left = 0;
		editors.editing({ filePath: '/d/b.txt', columnId: 'prop_x' }, view);
		const rows = t.table.mock.calls[0][0] as { step: string; ms: number; notes: string }[];
		expect(rows.map((r) => r.step)).toEqual(['editor-mount', 'editor-retained-resources']);
		expect(rows[0].ms).toBe(32);
		// The second edit closes with the view.
		t.frame(16);
		t.frame(16);
		editors.cancel(view);
		expect(t.table).toHaveBeenCalledTimes(2);
		editors.editing(null, view);
		expect(t.table).toHaveBeenCalledTimes(2);
	});

	it('starts nothing while the scope is off', () => {
		const t = setup('nav');
		const editors = new DetailsEditorTrace(t.perf);
		editors.editing({ filePath: '/d/a.txt', columnId: 'name' }, { retainedEditors: () => 0 });
		editors.editing(null, { retainedEditors: () => 0 });
		expect(t.table).not.toHaveBeenCalled();
	});
});
