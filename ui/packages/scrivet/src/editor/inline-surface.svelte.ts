// The controlled text surface's logic: every `beforeinput` is cancelled and applied to a draft of inline
// nodes; the draft is merged with the inline reader once per frame and committed through the kind.
import type { InlineNode } from '../model/types';
import {
	deleteCharAfter,
	deleteCharBefore,
	deletePlainRange,
	deleteWordAfter,
	deleteWordBefore,
	draftInlineMergeFingerprint,
	expandRangeOverInlineAtoms,
	insertTextAtPlainOffset,
	mergeDraftInlineAtCaret,
	mergeDraftInlineWithParser,
	toggleWrapMarkSet,
	wrapMarksAtPlainOffset,
	type MarkKind,
	type WrapMark
} from '../model/inline/inline-edits';
import { inlineNodesToPlainText } from '../inline/plain';

export interface DraftChange {
	nodes: InlineNode[];
	caret: number;
}

/** What a `beforeinput` does to the draft, or null when it is dropped. */
export function applyBeforeInput(
	nodes: InlineNode[],
	range: { start: number; end: number },
	inputType: string,
	data: string | null,
	opts: { singleLine?: boolean; storedMarks?: WrapMark[] | null } = {}
): DraftChange | null {
	const { start, end } = expandRangeOverInlineAtoms(nodes, range.start, range.end);
	const collapsed = start === end;
	switch (inputType) {
		case 'insertText':
		case 'insertReplacementText':
		case 'insertFromPaste':
		case 'insertCompositionText': {
			if (data === null || data === '') return null;
			return insertPlainText(nodes, { start, end }, data, opts);
		}
		case 'deleteByCut':
			return collapsed ? null : { nodes: deletePlainRange(nodes, start, end), caret: start };
		case 'deleteContentBackward':
		case 'deleteWordBackward':
		case 'deleteContentForward':
		case 'deleteWordForward': {
			if (!collapsed) return { nodes: deletePlainRange(nodes, start, end), caret: start };
			const back = inputType.endsWith('Backward');
			const word = inputType.startsWith('deleteWord');
			const next = back ? (word ? deleteWordBefore : deleteCharBefore)(nodes, start) : (word ? deleteWordAfter : deleteCharAfter)(nodes, start);
			if (!next) return null;
			const removed = inlineNodesToPlainText(nodes).length - inlineNodesToPlainText(next).length;
			return { nodes: next, caret: back ? start - removed : start };
		}
		default:
			// Enter is a key; dropped text is not inserted.
			return null;
	}
}

export function insertPlainText(nodes: InlineNode[], range: { start: number; end: number }, text: string, opts: { singleLine?: boolean; storedMarks?: WrapMark[] | null } = {}): DraftChange | null {
	const t = opts.singleLine ? text.replace(/\r\n|\r|\n/g, '') : text.replace(/\r\n?/g, '\n');
	if (t === '') return null;
	const base = range.start === range.end ? nodes : deletePlainRange(nodes, range.start, range.end);
	// Text over a selection takes the marks of the first character it replaces (a link stays behind).
	const replaced = range.start === range.end ? null : wrapMarksAtPlainOffset(nodes, range.start + 1).filter((m) => m.kind !== 'link');
	const marks = opts.storedMarks ?? replaced;
	const out = insertTextAtPlainOffset(base, range.start, t, marks ? { wrapMarks: marks } : {});
	return { nodes: out, caret: range.start + t.length };
}

/** Toggles a mark in the stored set at a collapsed caret; the next typed text takes the set on. */
export function toggleStoredMark(nodes: InlineNode[], caret: number, stored: WrapMark[] | null, kind: MarkKind): WrapMark[] {
	return toggleWrapMarkSet(stored ?? wrapMarksAtPlainOffset(nodes, caret), kind);
}

/** The draft with a plain range replaced by text, read again by the inline reader (a typed link becomes its atom). */
export function replacePlainRangeMerged(nodes: InlineNode[], start: number, end: number, text: string): InlineNode[] {
	let out = start === end ? nodes : deletePlainRange(nodes, start, end);
	if (text) out = insertTextAtPlainOffset(out, start, text, {});
	return mergeDraftInlineWithParser(out);
}

/**
 * One merge with the inline reader, the selection carried over (delimiters that become a mark leave
 * the text); null when the result is the same draft.
 */
export function mergeDraft(nodes: InlineNode[], range: { start: number; end: number }): { nodes: InlineNode[]; range: { start: number; end: number } } | null {
	const merged = mergeDraftInlineAtCaret(nodes, range.end);
	if (draftInlineMergeFingerprint(merged.nodes) === draftInlineMergeFingerprint(nodes)) return null;
	const start = range.start === range.end ? merged.caret : mergeDraftInlineAtCaret(nodes, range.start).caret;
	return { nodes: merged.nodes, range: { start, end: merged.caret } };
}

export const WRAP_KEYS: Record<string, MarkKind | 'link'> = { b: 'strong', i: 'emphasis', '`': 'code', k: 'link' };
export const SHIFT_WRAP_KEYS: Record<string, MarkKind> = { x: 'strikethrough', h: 'highlight' };
