// Display-text offsets inside an editing surface: atoms count as their "data-md-plain-text", the caret
// scaffold (U+200B) and comments count nothing.
export const CARET_SCAFFOLD = '\u200b';
const ATOM = 'data-md-plain-text';

function isAtom(n: Node): n is Element {
	return n.nodeType === 1 && (n as Element).hasAttribute(ATOM);
}

function textLength(n: Node): number {
	if (n.nodeType === 3) return (n.nodeValue ?? '').replaceAll(CARET_SCAFFOLD, '').length;
	if (n.nodeType === 8) return 0;
	if (isAtom(n)) return ((n as Element).getAttribute(ATOM) ?? '').length;
	let len = 0;
	for (const c of Array.from(n.childNodes)) len += textLength(c);
	return len;
}

export function plainTextOf(root: Node): string {
	let out = '';
	const walk = (n: Node) => {
		if (n.nodeType === 3) out += (n.nodeValue ?? '').replaceAll(CARET_SCAFFOLD, '');
		else if (n.nodeType === 1) {
			if (isAtom(n)) out += n.getAttribute(ATOM) ?? '';
			else for (const c of Array.from(n.childNodes)) walk(c);
		}
	};
	walk(root);
	return out;
}

/** The display offset of a page position inside `root`, or null when the position is outside it. */
export function plainOffsetOfPosition(root: Node, node: Node, offset: number): number | null {
	if (!root.contains(node)) return null;
	// A position on a comment is the position before it.
	if (node.nodeType === 8 && node.parentNode) {
		offset = Array.prototype.indexOf.call(node.parentNode.childNodes, node);
		node = node.parentNode;
	}
	// Inside an atom: its start at offset 0, its end otherwise.
	for (let a: Node | null = node; a && a !== root; a = a.parentNode) {
		if (isAtom(a) && a !== node) {
			const inAtomStart = offset === 0 && (node.nodeType !== 3 || offset === 0);
			return offsetBefore(root, a) + (inAtomStart ? 0 : textLength(a));
		}
	}
	if (isAtom(node) && node !== root) return offsetBefore(root, node) + (offset === 0 ? 0 : textLength(node));
	if (node.nodeType === 3) {
		const raw = (node.nodeValue ?? '').slice(0, offset).replaceAll(CARET_SCAFFOLD, '').length;
		return offsetBefore(root, node) + raw;
	}
	let at = node === root ? 0 : offsetBefore(root, node);
	const kids = Array.from(node.childNodes);
	for (let i = 0; i < Math.min(offset, kids.length); i++) at += textLength(kids[i]);
	return at;
}

function offsetBefore(root: Node, target: Node): number {
	let at = 0;
	let found = false;
	const walk = (n: Node): void => {
		for (const c of Array.from(n.childNodes)) {
			if (found) return;
			if (c === target) {
				found = true;
				return;
			}
			if (c.contains(target)) {
				walk(c);
				return;
			}
			at += textLength(c);
		}
	};
	walk(root);
	return at;
}

/** The page selection's display range in `root`; with none, or one starting outside, both ends are the length. */
export function plainOffsets(root: HTMLElement): { start: number; end: number } {
	const len = textLength(root);
	const sel = root.ownerDocument.getSelection();
	if (!sel || sel.rangeCount === 0) return { start: len, end: len };
	const r = sel.getRangeAt(0);
	const s = plainOffsetOfPosition(root, r.startContainer, r.startOffset);
	if (s === null) return { start: len, end: len };
	const e = plainOffsetOfPosition(root, r.endContainer, r.endOffset) ?? len;
	return { start: Math.min(s, len), end: Math.min(Math.max(e, s), len) };
}

/** A page position the browser paints for a display offset: never inside an atom, skipping empty text. */
export function positionForPlainOffset(root: HTMLElement, offset: number): { node: Node; offset: number } {
	const target = Math.max(0, Math.min(offset, textLength(root)));
	let remaining = target;
	let result: { node: Node; offset: number } | null = null;
	let scaffold: Node | null = null;
	const walk = (n: Node): boolean => {
		const kids = Array.from(n.childNodes);
		for (let i = 0; i < kids.length; i++) {
			const c = kids[i];
			if (c.nodeType === 8) continue;
			if (c.nodeType === 3) {
				const v = c.nodeValue ?? '';
				const clean = v.replaceAll(CARET_SCAFFOLD, '');
				if (clean.length === 0) {
					if (v.length > 0 && !scaffold) scaffold = c;
					if (v.length > 0 && remaining === 0) {
						result = { node: c, offset: v.length };
						return true;
					}
					continue;
				}
				if (remaining <= clean.length) {
					// Map the clean offset back over any scaffold characters.
					let k = 0;
					let seen = 0;
					while (k < v.length && seen < remaining) {
						if (v[k] !== CARET_SCAFFOLD) seen++;
						k++;
					}
					result = { node: c, offset: k };
					return true;
				}
				remaining -= clean.length;
				continue;
			}
			if (isAtom(c)) {
				const l = textLength(c);
				if (remaining === 0) {
					result = { node: n, offset: i };
					return true;
				}
				if (remaining <= l) {
					result = { node: n, offset: i + 1 };
					return true;
				}
				remaining -= l;
				continue;
			}
			if (walk(c)) return true;
		}
		return false;
	};
	if (walk(root)) return result!;
	if (scaffold) return { node: scaffold, offset: (scaffold as Node).nodeValue!.length };
	return { node: root, offset: root.childNodes.length && target > 0 ? root.childNodes.length : 0 };
}

export function setPlainSelectionRange(root: HTMLElement, start: number, end: number): void {
	const sel = root.ownerDocument.getSelection();
	if (!sel) return;
	const a = positionForPlainOffset(root, start);
	const b = end === start ? a : positionForPlainOffset(root, end);
	// An end before the start collapses at the end, as a range does.
	const from = end < start ? b : a;
	if (sel.rangeCount === 1 && sel.anchorNode === from.node && sel.anchorOffset === from.offset && sel.focusNode === b.node && sel.focusOffset === b.offset) return;
	// One change of the selection, not a removal and an addition (each costs a pass over a long page).
	sel.setBaseAndExtent(from.node, from.offset, b.node, b.offset);
}

export function setCaretPlainOffset(root: HTMLElement, offset: number): void {
	setPlainSelectionRange(root, offset, offset);
}

export function offsetAtLineStart(plain: string, offset: number): boolean {
	return offset === 0 || plain[offset - 1] === '\n';
}
