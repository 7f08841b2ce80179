// The text position under a viewport point: caretPositionFromPoint where the page has it, else
// caretRangeFromPoint (WebKit).
export interface ProbedPosition {
	node: Node;
	offset: number;
}

type ProbeDocument = Document & {
	caretPositionFromPoint?: (x: number, y: number) => { offsetNode: Node; offset: number } | null;
	caretRangeFromPoint?: (x: number, y: number) => Range | null;
};

export function caretPositionAtPoint(doc: Document, x: number, y: number): ProbedPosition | null {
	const d = doc as ProbeDocument;
	if (typeof d.caretPositionFromPoint === 'function') {
		const p = d.caretPositionFromPoint(x, y);
		return p ? { node: p.offsetNode, offset: p.offset } : null;
	}
	if (typeof d.caretRangeFromPoint === 'function') {
		const r = d.caretRangeFromPoint(x, y);
		return r ? { node: r.startContainer, offset: r.startOffset } : null;
	}
	return null;
}

/** The point probed for a line: 4 px below the top for the first, 4 px above the bottom (not above top + 4) for the last. */
export function lineProbeY(rect: { top: number; bottom: number }, line: 'first' | 'last'): number {
	return line === 'first' ? rect.top + 4 : Math.max(rect.top + 4, rect.bottom - 4);
}
