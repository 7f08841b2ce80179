// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PathBarOverflow, computePathBarOverflow, overflowMenuItems, priorityOfKind, type ItemMeasure, type OverflowItem } from './pathbar-overflow.svelte';

const nav = (key: string): OverflowItem => ({ key, kind: 'command', priority: 100, fixed: true, collapsible: false });
const cmd = (key: string, priority: number, collapsible = true): OverflowItem => ({ key, kind: 'command', priority, fixed: false, collapsible });
const crumb: OverflowItem = { key: 'breadcrumb', kind: 'breadcrumb', priority: 100, fixed: true, collapsible: false };
const sep = (key: string): OverflowItem => ({ key, kind: 'separator', priority: priorityOfKind('separator'), fixed: false, collapsible: false });

const widths = (entries: Record<string, number>) => new Map<string, ItemMeasure>(Object.entries(entries).map(([k, w]) => [k, { expanded: w, last: w }]));
const sets = (l: ReturnType<typeof computePathBarOverflow>) => ({ hidden: [...l.hidden], collapsed: [...l.collapsed], overflow: [...l.overflow] });

describe('computePathBarOverflow', () => {
	const bar = [nav('back'), nav('fwd'), nav('up'), crumb, cmd('new', 50)];
	const measured = widths({ back: 32, fwd: 32, up: 32, new: 120 });

	it('a 500 px bar collapses the labelled button and moves nothing', () => {
		expect(sets(computePathBarOverflow(bar, measured, 500))).toEqual({ hidden: [], collapsed: ['new'], overflow: [] });
	});

	it('everything shows expanded when it fits, or before a width is known', () => {
		expect(sets(computePathBarOverflow(bar, measured, 600))).toEqual({ hidden: [], collapsed: [], overflow: [] });
		expect(sets(computePathBarOverflow(bar, measured, null))).toEqual({ hidden: [], collapsed: [], overflow: [] });
	});

	it('separators disappear before any button loses its label', () => {
		const items = [nav('back'), crumb, sep('sep:2'), cmd('new', 50), sep('sep:4')];
		const m = widths({ back: 32, 'sep:2': 9, new: 80, 'sep:4': 9 });
		expect(sets(computePathBarOverflow(items, m, 421))).toEqual({ hidden: ['sep:2'], collapsed: [], overflow: [] });
		expect(sets(computePathBarOverflow(items, m, 412))).toEqual({ hidden: ['sep:2', 'sep:4'], collapsed: [], overflow: [] });
		expect(sets(computePathBarOverflow(items, m, 411))).toEqual({ hidden: ['sep:2', 'sep:4'], collapsed: ['new'], overflow: [] });
	});

	it('collapses and then moves in ascending priority, left to right among equals, keeping fixed items', () => {
		const items = [nav('back'), crumb, cmd('a', 10), cmd('b', 5), cmd('c', 5), cmd('d', 20, false)];
		const m = widths({ back: 32, a: 100, b: 100, c: 100, d: 60 });
		// full 692; collapsing b, c, a saves 204 → 488
		expect(sets(computePathBarOverflow(items, m, 500))).toEqual({ hidden: [], collapsed: ['b', 'c', 'a'], overflow: [] });
		// 488 against 430 - 32: moving b, c and a leaves 392
		expect(sets(computePathBarOverflow(items, m, 430))).toEqual({ hidden: [], collapsed: ['b', 'c', 'a'], overflow: ['b', 'c', 'a'] });
		expect([...computePathBarOverflow(items, m, 420).overflow]).toEqual(['b', 'c', 'a', 'd']);
	});

	it('an item never measured counts 32 px, a spacer 32 px, the breadcrumb 300 px', () => {
		const spacer: OverflowItem = { key: 'spacer:1', kind: 'spacer', priority: 0, fixed: false, collapsible: false };
		expect(sets(computePathBarOverflow([crumb, spacer, cmd('x', 1)], new Map([['breadcrumb', { expanded: 900 }]]), 364))).toEqual({ hidden: [], collapsed: [], overflow: [] });
	});
});

describe('PathBarOverflow measurements', () => {
	afterEach(() => vi.useRealTimers());

	it('gathers reports for 32 ms, keeps the expanded width through a collapse and ignores repeats', () => {
		vi.useFakeTimers();
		const o = new PathBarOverflow();
		o.report('a', 120.4, false);
		o.report('b', 40, false);
		expect(o.measures.size).toBe(0);
		vi.advanceTimersByTime(32);
		expect(o.measures.get('a')).toEqual({ expanded: 120, last: 120 });
		const before = o.measures;
		o.report('a', 120, false);
		vi.advanceTimersByTime(32);
		expect(o.measures).toBe(before);
		o.report('a', 32, true);
		o.flush();
		expect(o.measures.get('a')).toEqual({ expanded: 120, last: 32 });
		o.setWidth(0);
		expect(o.width).toBeNull();
		o.setWidth(499.6);
		expect(o.width).toBe(500);
	});
});

it('the More actions menu lists commands, children and dropdowns after separators, the view-mode group as a submenu', () => {
	const run = vi.fn();
	const items = overflowMenuItems([
		{ kind: 'structural' },
		{ kind: 'command', id: 'a', label: '', icon: 'i', disabled: false, run },
		{ kind: 'command', id: 'b', label: 'B', disabled: true, run, children: [{ type: 'action', id: 'b1', label: 'B1' }] },
		{ kind: 'dropdown', rows: [{ type: 'action', id: 'd1', label: 'D1' }] },
		{ kind: 'viewMode', rows: [{ type: 'action', id: 'details', label: 'Details' }] }
	]);
	expect(items.map((i) => (i.type === 'separator' ? '-' : 'label' in i ? i.label : i.type))).toEqual(['a', '-', 'B1', '-', 'D1', '-', 'View mode']);
});
