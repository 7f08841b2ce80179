// Painting a Shift+Up/Down selection on the rows it covers that do not hold the caret: a whole row
// by an attribute, part of one through the CSS Custom Highlight API (where the engine lacks it,
// the whole row).
import type { VerticalHighlight } from './caret-stops';
import { positionForPlainOffset } from './plain-offsets';

export const VERTICAL_HIGHLIGHT_NAME = 'md-vertical-selection';

interface HighlightRegistry {
	get(name: string): { add(r: Range): void; delete(r: Range): void } | undefined;
	set(name: string, h: unknown): void;
}

function registry(): { highlights: HighlightRegistry; make: (...r: Range[]) => unknown } | null {
	const css = (globalThis as { CSS?: { highlights?: HighlightRegistry } }).CSS;
	const Make = (globalThis as { Highlight?: new (...r: Range[]) => unknown }).Highlight;
	return css?.highlights && Make ? { highlights: css.highlights, make: (...r) => new Make(...r) } : null;
}

/** Marks a row the selection covers (the selection toolbar stands clear of every such row). */
export const VERTICAL_COVERED_ATTRIBUTE = 'data-vertical-covered';

export function paintVerticalHighlight(el: HTMLElement, hl: VerticalHighlight): () => void {
	if (!hl || (hl.kind === 'range' && hl.start === hl.end)) return () => {};
	el.setAttribute(VERTICAL_COVERED_ATTRIBUTE, '');
	const unpaint = paintRow(el, hl);
	return () => {
		el.removeAttribute(VERTICAL_COVERED_ATTRIBUTE);
		unpaint();
	};
}

function paintRow(el: HTMLElement, hl: NonNullable<VerticalHighlight>): () => void {
	const reg = hl.kind === 'range' ? registry() : null;
	if (hl.kind === 'all' || !reg) {
		el.dataset.verticalSelected = '';
		return () => delete el.dataset.verticalSelected;
	}
	const a = positionForPlainOffset(el, hl.start);
	const b = positionForPlainOffset(el, hl.end);
	const range = el.ownerDocument.createRange();
	range.setStart(a.node, a.offset);
	range.setEnd(b.node, b.offset);
	let h = reg.highlights.get(VERTICAL_HIGHLIGHT_NAME);
	if (!h) {
		reg.highlights.set(VERTICAL_HIGHLIGHT_NAME, reg.make());
		h = reg.highlights.get(VERTICAL_HIGHLIGHT_NAME)!;
	}
	h.add(range);
	return () => h!.delete(range);
}
