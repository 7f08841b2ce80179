// Where a dragged row would drop: from the pointer, the measured rows and the layout scopes, the
// drop (before, after, nest, outdent, inside a lane, beside a row), its indicator line and guides.
// Pure: the manager measures the page and hands the rectangles in.
import type { DndItemDrop, DndLayoutDrop, TreeDropPlacement, LayoutDropPlacement } from './dnd-tree-manager.svelte';

export interface DndRect {
	left: number;
	top: number;
	width: number;
	height: number;
}

export interface DndGeometryRow {
	id: string;
	depth: number;
	rect: DndRect;
	/** The row's own deepest scope; null outside every scope. */
	scopeId: string | null;
}

export interface DndGeometryScope {
	id: string;
	rect: DndRect;
	/** How many ancestor elements the scope's element has. */
	depth: number;
	/** Scopes sharing a parent element share this key. */
	parentKey: unknown;
	emptyTargetId?: string;
	sidePlacement: boolean;
	sidePlacementWidth?: number;
}

/** A tree's drop rules: the spacing the geometry reads and its vetoes. */
export interface DndTreeDropRules {
	contentInsetLeft?: number;
	nestIndent?: number;
	indentGuideGap?: number;
	outdentZone?: number;
	canDrop?: (drop: DndItemDrop) => boolean;
	canLayoutDrop?: (drop: DndLayoutDrop) => boolean;
}

export interface DndGeometryOptions extends DndTreeDropRules {
	pointer: { x: number; y: number };
	draggedId: string;
	draggedDepth: number;
}

export interface DndIndicator {
	placement: TreeDropPlacement | LayoutDropPlacement;
	targetId: string;
	scopeId?: string;
	lineRect: DndRect;
	guideSegments: DndRect[];
}

export type DndResolvedDrop = { kind: 'item'; drop: DndItemDrop; indicator: DndIndicator } | { kind: 'layout'; drop: DndLayoutDrop; indicator: DndIndicator };

const LINE = 3;
const EDGE_GAP = 2;
const MIN_LINE_WIDTH = 48;
const MIN_GUIDE_WIDTH = 4;

const right = (r: DndRect) => r.left + r.width;
const bottom = (r: DndRect) => r.top + r.height;
const contains = (r: DndRect, x: number, y: number) => x >= r.left && x <= right(r) && y >= r.top && y <= bottom(r);

/** True when the pointer lies in the gap between two neighbouring scopes of one parent. */
function inScopeGap(scopes: DndGeometryScope[], x: number, y: number): boolean {
	const byParent = new Map<unknown, DndGeometryScope[]>();
	for (const s of scopes) {
		const list = byParent.get(s.parentKey) ?? [];
		list.push(s);
		byParent.set(s.parentKey, list);
	}
	for (const list of byParent.values()) {
		list.sort((a, b) => a.rect.left - b.rect.left);
		for (let i = 1; i < list.length; i++) {
			const a = list[i - 1].rect;
			const b = list[i].rect;
			if (right(a) >= b.left) continue;
			const top = Math.max(a.top, b.top);
			const bot = Math.min(bottom(a), bottom(b));
			if (x > right(a) && x < b.left && y >= top && y <= bot) return true;
		}
	}
	return false;
}

function activeScopeOf(scopes: DndGeometryScope[], x: number, y: number): DndGeometryScope | null {
	let best: DndGeometryScope | null = null;
	for (const s of scopes) {
		if (!contains(s.rect, x, y)) continue;
		if (!best || s.depth > best.depth || (s.depth === best.depth && s.rect.width * s.rect.height < best.rect.width * best.rect.height)) best = s;
	}
	return best;
}

/** The width of one nesting level: measured between the first rows at depths 0 and 1, else the fallback. */
export function measureContentLevelStep(rows: DndGeometryRow[], inset: number, fallback: number): number {
	const d0 = rows.find((r) => r.depth === 0);
	const d1 = rows.find((r) => r.depth === 1);
	if (d0 && d1 && d1.rect.left > d0.rect.left) return d1.rect.left + inset - (d0.rect.left + inset);
	return fallback;
}

/** The depth a row has after a drop with this placement next to a row at `targetDepth`. */
export function dropDepthFor(targetDepth: number, placement: TreeDropPlacement): number {
	if (placement === 'nest') return targetDepth + 1;
	if (placement === 'outdent') return Math.max(0, targetDepth - 1);
	return targetDepth;
}

/** The content left of each ancestor depth 1 to depth-1: the first row at that depth, else counted back from the line. */
export function ancestorGuideContentLefts(rows: DndGeometryRow[], depth: number, lineLeft: number, step: number, inset: number): number[] {
	const out: number[] = [];
	for (let k = 1; k <= depth - 1; k++) {
		const row = rows.find((r) => r.depth === k);
		out.push(row ? row.rect.left + inset : lineLeft - step * (depth - k));
	}
	return out;
}

/** One guide per anchor, to the next anchor (the last to the line), less the gap, at the line's height. */
export function indentGuideSegments(anchors: number[], line: DndRect, gap: number): DndRect[] {
	return anchors.map((left, i) => {
		const end = i + 1 < anchors.length ? anchors[i + 1] : line.left;
		return { left, top: line.top, width: Math.max(MIN_GUIDE_WIDTH, end - left - gap), height: line.height };
	});
}

export function resolveDndTreeGeometry(rows: DndGeometryRow[], scopes: DndGeometryScope[], options: DndGeometryOptions): DndResolvedDrop | null {
	if (rows.length === 0 && scopes.length === 0) return null;
	const { x, y } = options.pointer;
	const inset = options.contentInsetLeft ?? 0;
	const nestIndent = options.nestIndent ?? 24;
	const guideGap = options.indentGuideGap ?? 4;
	const outdentZone = options.outdentZone ?? 20;
	const canDrop = options.canDrop ?? (() => true);
	const canLayoutDrop = options.canLayoutDrop ?? (() => true);
	const draggedId = options.draggedId;

	if (inScopeGap(scopes, x, y)) return null;
	const active = activeScopeOf(scopes, x, y);
	// Outside every scope the rows of the outermost scopes (or of none) take the drop.
	let candidates: DndGeometryRow[];
	if (active) candidates = rows.filter((r) => r.scopeId === active.id);
	else {
		const outer = scopes.length ? Math.min(...scopes.map((s) => s.depth)) : 0;
		const outerIds = new Set(scopes.filter((s) => s.depth === outer).map((s) => s.id));
		candidates = rows.filter((r) => r.scopeId === null || outerIds.has(r.scopeId));
	}
	const scopeId = active?.id;

	if (candidates.length === 0) {
		if (!active?.emptyTargetId) return null;
		const drop: DndLayoutDrop = { draggedId, targetId: active.emptyTargetId, scopeId: active.id, placement: 'inside' };
		if (!canLayoutDrop(drop)) return null;
		const s = active.rect;
		const lineRect = { left: s.left + inset, top: s.top + EDGE_GAP, width: Math.max(MIN_LINE_WIDTH, s.width - inset), height: LINE };
		return { kind: 'layout', drop, indicator: { placement: 'inside', targetId: drop.targetId, scopeId: active.id, lineRect, guideSegments: [] } };
	}

	let target = candidates[0];
	let bestDistance = Infinity;
	for (const r of candidates) {
		const d = Math.abs(r.rect.top + r.rect.height / 2 - y);
		if (d < bestDistance) {
			bestDistance = d;
			target = r;
		}
	}
	const t = target.rect;
	const vertical: 'before' | 'after' = y < t.top + t.height / 2 ? 'before' : 'after';
	const contentLeft = t.left + inset;
	const contentWidth = Math.max(MIN_LINE_WIDTH, t.width - inset);

	if (active?.sidePlacement && y >= t.top && y <= bottom(t)) {
		const band = Math.min(active.sidePlacementWidth ?? 24, t.width / 2);
		const toLeft = x - t.left;
		const toRight = right(t) - x;
		const inLeft = toLeft >= 0 && toLeft <= band;
		const inRight = toRight >= 0 && toRight <= band;
		if (inLeft || inRight) {
			const placement: LayoutDropPlacement = inLeft && (!inRight || toLeft <= toRight) ? 'side-before' : 'side-after';
			const drop: DndLayoutDrop = { draggedId, targetId: target.id, scopeId: active.id, placement };
			if (canLayoutDrop(drop)) {
				const lineRect = { left: placement === 'side-before' ? t.left : right(t) - LINE, top: t.top, width: LINE, height: t.height };
				return { kind: 'layout', drop, indicator: { placement, targetId: target.id, scopeId: active.id, lineRect, guideSegments: [] } };
			}
		}
	}

	const step = measureContentLevelStep(candidates, inset, nestIndent);
	let placement: TreeDropPlacement = vertical;
	if (x < contentLeft - outdentZone && options.draggedDepth > 0) placement = 'outdent';
	else if (x >= contentLeft + step) placement = 'nest';
	const ask = (p: TreeDropPlacement): DndItemDrop => ({ draggedId, targetId: target.id, placement: p, ...(scopeId ? { scopeId } : {}) });
	let drop = ask(placement);
	if (!canDrop(drop)) {
		if (placement === 'before' || placement === 'after') return null;
		placement = vertical;
		drop = ask(placement);
		if (!canDrop(drop)) return null;
	}

	const above = t.top - EDGE_GAP - LINE;
	const below = bottom(t) + EDGE_GAP;
	let lineRect: DndRect;
	if (placement === 'nest') lineRect = { left: contentLeft + step, top: below, width: Math.max(MIN_LINE_WIDTH, contentWidth - step), height: LINE };
	else if (placement === 'outdent') lineRect = { left: contentLeft - step, top: vertical === 'before' ? above : below, width: Math.max(MIN_LINE_WIDTH, contentWidth + step), height: LINE };
	else lineRect = { left: contentLeft, top: placement === 'before' ? above : below, width: contentWidth, height: LINE };
	const depth = dropDepthFor(target.depth, placement);
	const guideSegments = indentGuideSegments(ancestorGuideContentLefts(candidates, depth, lineRect.left, step, inset), lineRect, guideGap);
	return { kind: 'item', drop, indicator: { placement, targetId: target.id, ...(scopeId ? { scopeId } : {}), lineRect, guideSegments } };
}
