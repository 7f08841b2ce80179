// @vitest-environment node
// The drop under the pointer for a 10,000-row note with nested rows and two column lanes, as each
// pointer move of a drag resolves it, against a 16 ms frame.
import { bench, describe } from 'vitest';
import { resolveDndTreeGeometry, type DndGeometryRow, type DndGeometryScope } from 'scrivet/dnd/dnd-tree-geometry';

const N = 10_000;
const ROW = 28;
const rows: DndGeometryRow[] = Array.from({ length: N }, (_, i) => {
	const depth = i % 5 === 0 ? 0 : i % 5 < 3 ? 1 : 2;
	const lane = i >= 5000 && i < 5100 ? (i % 2 ? 'L' : 'R') : null;
	return { id: `b${i}`, depth, scopeId: lane ?? 'root', rect: { left: (lane === 'R' ? 420 : 0) + depth * 16, top: i * ROW, width: (lane ? 400 : 820) - depth * 16, height: ROW - 2 } };
});
const scopes: DndGeometryScope[] = [
	{ id: 'root', rect: { left: 0, top: 0, width: 820, height: N * ROW }, depth: 8, parentKey: 'doc', sidePlacement: true },
	{ id: 'L', rect: { left: 0, top: 5000 * ROW, width: 400, height: 100 * ROW }, depth: 12, parentKey: 'cols', emptyTargetId: 'L', sidePlacement: true },
	{ id: 'R', rect: { left: 420, top: 5000 * ROW, width: 400, height: 100 * ROW }, depth: 12, parentKey: 'cols', emptyTargetId: 'R', sidePlacement: true }
];
const options = { draggedId: 'b3', draggedDepth: 2, contentInsetLeft: 44, nestIndent: 16, indentGuideGap: 4, outdentZone: 20, canDrop: () => true, canLayoutDrop: () => true };
let y = 0;

describe(`resolveDndTreeGeometry over ${N.toLocaleString('en')} rows (goal: 16 ms a pointer move)`, () => {
	bench('a pointer move down the note (first to last row)', () => {
		y = (y + 997 * ROW) % (N * ROW);
		resolveDndTreeGeometry(rows, scopes, { ...options, pointer: { x: 120, y } });
	}, { iterations: 200, warmupIterations: 20 });
	bench('a pointer move inside a lane', () => {
		resolveDndTreeGeometry(rows, scopes, { ...options, pointer: { x: 500, y: 5050 * ROW + 7 } });
	}, { iterations: 200, warmupIterations: 20 });
});
