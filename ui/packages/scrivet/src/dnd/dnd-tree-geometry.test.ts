// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { resolveDndTreeGeometry, type DndGeometryRow, type DndGeometryScope } from './dnd-tree-geometry';

// Rows 30 high, 500 wide, content 44 in; depth-1 rows 16 further right (one level step).
const row = (id: string, top: number, depth = 0, scopeId: string | null = 'root', left = 0): DndGeometryRow => ({ id, depth, scopeId, rect: { left: left + depth * 16, top, width: 500 - depth * 16, height: 30 } });
const scope = (id: string, left: number, top: number, width: number, height: number, extra: Partial<DndGeometryScope> = {}): DndGeometryScope => ({ id, rect: { left, top, width, height }, depth: 5, parentKey: 'p', sidePlacement: false, ...extra });
const ROOT = scope('root', 0, 0, 500, 400, { depth: 3, parentKey: 'top' });
const OPTS = { draggedId: 'x', draggedDepth: 0, contentInsetLeft: 44, nestIndent: 16, outdentZone: 20, indentGuideGap: 4 };
const rows = [row('a', 0), row('b', 40), row('b1', 80, 1), row('c', 120)];

describe('where a dragged row drops', () => {
	it.each([
		['above the middle of a row: before it', { x: 50, y: 45 }, 'b', 'before', { left: 44, top: 35, width: 456, height: 3 }],
		['below the middle: after it', { x: 50, y: 65 }, 'b', 'after', { left: 44, top: 72, width: 456, height: 3 }],
		['one level right of the content: nested under it', { x: 44 + 16, y: 65 }, 'b', 'nest', { left: 60, top: 72, width: 440, height: 3 }],
		['just short of a level: after it', { x: 44 + 15, y: 65 }, 'b', 'after', { left: 44, top: 72, width: 456, height: 3 }]
	])('%s', (_name, pointer, targetId, placement, lineRect) => {
		const r = resolveDndTreeGeometry(rows, [ROOT], { ...OPTS, pointer });
		expect(r?.kind).toBe('item');
		expect(r?.drop).toEqual({ draggedId: 'x', targetId, placement, scopeId: 'root' });
		expect(r?.indicator.lineRect).toEqual(lineRect);
	});

	it('outdents a nested row pulled left of the content, but never a top-level one', () => {
		const nested = resolveDndTreeGeometry(rows, [ROOT], { ...OPTS, draggedDepth: 1, pointer: { x: 20, y: 85 } });
		expect(nested?.drop).toMatchObject({ targetId: 'b1', placement: 'outdent' });
		// Content left 60, one step out, 2 above the row.
		expect(nested?.indicator.lineRect).toEqual({ left: 44, top: 75, width: 456, height: 3 });
		const top = resolveDndTreeGeometry(rows, [ROOT], { ...OPTS, pointer: { x: 20, y: 85 } });
		expect(top?.drop).toMatchObject({ targetId: 'b1', placement: 'before' });
	});

	it('falls back to before or after when a nest is refused, and drops nothing when that is refused too', () => {
		const asked: string[] = [];
		const refuseNest = resolveDndTreeGeometry(rows, [ROOT], { ...OPTS, pointer: { x: 200, y: 65 }, canDrop: (d) => (asked.push(d.placement), d.placement !== 'nest') });
		expect(refuseNest?.drop.placement).toBe('after');
		expect(asked).toEqual(['nest', 'after']);
		expect(resolveDndTreeGeometry(rows, [ROOT], { ...OPTS, pointer: { x: 200, y: 65 }, canDrop: () => false })).toBe(null);
	});

	it('draws a guide for each ancestor level of a deep drop', () => {
		const deep = [row('a', 0), row('a1', 40, 1), row('a2', 80, 2)];
		const r = resolveDndTreeGeometry(deep, [ROOT], { ...OPTS, pointer: { x: 44 + 32 + 16, y: 105 } });
		expect(r?.drop).toMatchObject({ targetId: 'a2', placement: 'nest' });
		// Depth 3 after the drop: guides at the depth-1 and depth-2 content lefts (60, 76), up to the line at 92.
		expect(r?.indicator.guideSegments).toEqual([
			{ left: 60, top: 112, width: 12, height: 3 },
			{ left: 76, top: 112, width: 12, height: 3 }
		]);
	});

	it('offers nothing over the gap between two lanes, and an empty lane takes the drop inside it', () => {
		const left = scope('L', 0, 0, 240, 100);
		const right = scope('R', 260, 0, 240, 100, { emptyTargetId: 'R' });
		const laneRows = [row('l1', 10, 0, 'L')];
		expect(resolveDndTreeGeometry(laneRows, [ROOT, left, right], { ...OPTS, pointer: { x: 250, y: 50 } })).toBe(null);
		const inside = resolveDndTreeGeometry(laneRows, [ROOT, left, right], { ...OPTS, pointer: { x: 300, y: 50 } });
		expect(inside).toMatchObject({ kind: 'layout', drop: { draggedId: 'x', targetId: 'R', scopeId: 'R', placement: 'inside' } });
		expect(inside?.indicator.lineRect).toEqual({ left: 304, top: 2, width: 196, height: 3 });
		// A narrow lane's line stays 48 wide; a refused inside drop is nothing.
		const narrow = scope('N', 260, 0, 60, 100, { emptyTargetId: 'N' });
		expect(resolveDndTreeGeometry([], [narrow], { ...OPTS, pointer: { x: 280, y: 50 } })?.indicator.lineRect.width).toBe(48);
		expect(resolveDndTreeGeometry(laneRows, [ROOT, left, right], { ...OPTS, pointer: { x: 300, y: 50 }, canLayoutDrop: () => false })).toBe(null);
	});

	it('offers side drops at a row edge only where the scope allows them (a wide viewport)', () => {
		const wide = { ...ROOT, sidePlacement: true };
		const before = resolveDndTreeGeometry(rows, [wide], { ...OPTS, pointer: { x: 10, y: 50 } });
		expect(before).toMatchObject({ kind: 'layout', drop: { targetId: 'b', placement: 'side-before', scopeId: 'root' } });
		expect(before?.indicator.lineRect).toEqual({ left: 0, top: 40, width: 3, height: 30 });
		const after = resolveDndTreeGeometry(rows, [wide], { ...OPTS, pointer: { x: 490, y: 50 } });
		expect(after?.drop).toMatchObject({ placement: 'side-after' });
		expect(after?.indicator.lineRect.left).toBe(497);
		// Narrow viewport: the same pointer (far right of the content) nests instead.
		expect(resolveDndTreeGeometry(rows, [ROOT], { ...OPTS, pointer: { x: 490, y: 50 } })?.drop).toMatchObject({ placement: 'nest' });
		// A refused side drop falls back to the tree drop.
		expect(resolveDndTreeGeometry(rows, [wide], { ...OPTS, pointer: { x: 490, y: 50 }, canLayoutDrop: () => false })?.drop).toMatchObject({ placement: 'nest' });
	});

	it('takes the rows of the deepest scope under the pointer, and nothing without rows or scopes', () => {
		const lane = scope('L', 100, 200, 300, 100, { depth: 9 });
		const all = [...rows, row('in-lane', 210, 0, 'L', 100)];
		expect(resolveDndTreeGeometry(all, [ROOT, lane], { ...OPTS, pointer: { x: 200, y: 150 } })?.drop.targetId).toBe('c');
		expect(resolveDndTreeGeometry(all, [ROOT, lane], { ...OPTS, pointer: { x: 200, y: 230 } })?.drop).toMatchObject({ targetId: 'in-lane', scopeId: 'L' });
		expect(resolveDndTreeGeometry([], [], { ...OPTS, pointer: { x: 0, y: 0 } })).toBe(null);
	});
});
