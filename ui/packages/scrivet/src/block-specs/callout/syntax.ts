import type { EditorBlock } from '../../model/types';
import { isSourceAnchored } from '../../model/types';
import { FENCE_OPEN, lineSpanRange, makeBlock, type ReadContext } from '../../reader/context';
import { blockquotePrefix, parseContainerBodyBlocks, readBodyLine } from '../blockquote/syntax';
import { lastTopItemLine, LISTS_APART_COMMENT, listsApartNeedsComment } from '../../model/lists-apart';

export const CALLOUT_OPEN = /^\s*>\s*\[!([^\]]+)\]\s*(.*)$/;

export interface CalloutBlockData {
	type: string;
	title: string;
	lineIndex: number;
}

export const CURATED_CALLOUT_TYPES = ['note', 'tip', 'important', 'warning', 'caution', 'success', 'error'] as const;

export function normalizeCalloutType(type: string): string {
	const t = type.toLowerCase();
	return t === 'info' ? 'note' : t === 'danger' ? 'error' : t;
}

export function calloutTypeLabel(type: string): string {
	return type.charAt(0).toUpperCase() + type.slice(1);
}

function calloutData(m: RegExpExecArray, lineIndex: number): CalloutBlockData {
	return { type: m[1], title: m[2].trim(), lineIndex };
}

/** A callout at the document level: its body is the following quote lines up to the next opener. */
export function tryParseCalloutAt(ctx: ReadContext, i: number): { block: EditorBlock; next: number } | null {
	if (ctx.fences.has(i)) return null;
	const m = CALLOUT_OPEN.exec(ctx.lines[i].line);
	if (!m) return null;
	let k = i + 1;
	while (k < ctx.lines.length && /^\s*>/.test(ctx.lines[k].line) && !CALLOUT_OPEN.test(ctx.lines[k].line)) k++;
	const children = parseContainerBodyBlocks(ctx, i + 1, k, 1, false);
	return { block: makeBlock('callout', lineSpanRange(ctx, i, k - 1), calloutData(m, i), children), next: k };
}

export function readNestedCallout(ctx: ReadContext, i: number, end: number, depth: number): { block: EditorBlock; next: number } {
	const m = CALLOUT_OPEN.exec(readBodyLine(ctx.lines[i].line, depth)!)!;
	let k = i + 1;
	while (k < end) {
		const deeper = readBodyLine(ctx.lines[k].line, depth + 1);
		const here = readBodyLine(ctx.lines[k].line, depth);
		if (deeper === null || (here !== null && CALLOUT_OPEN.test(here))) break;
		k++;
	}
	const children = parseContainerBodyBlocks(ctx, i + 1, k, depth + 1, false);
	return { block: makeBlock('callout', lineSpanRange(ctx, i, k - 1), calloutData(m, i), children), next: k };
}

export function serializeCalloutOpener(data: CalloutBlockData): string {
	return `> [!${data.type}]` + (data.title.trim() !== '' ? ` ${data.title}` : '');
}

/** Children in groups: a run of list items is one group; every admitted kind is written by its own writer. */
export function childGroups(children: EditorBlock[]): EditorBlock[][] {
	const groups: EditorBlock[][] = [];
	for (const c of children) {
		const last = groups[groups.length - 1];
		// A list held apart from the list above is a group of its own.
		if (c.type === 'listItem' && last && last[0].type === 'listItem' && !c.data?.startsList) last.push(c);
		else groups.push([c]);
	}
	return groups;
}

export type CalloutBlock = CalloutBlockData;

/**
 * Whether two paragraphs, or a paragraph and a quote, of a container body were read from lines next
 * to each other: they are then written as they were read, without the blank line a container
 * otherwise puts between groups (after a fence line that never closes it stays).
 */
export function groupsReadAdjacent(before: EditorBlock[], after: EditorBlock[], beforeText: string): boolean {
	const a = before[before.length - 1];
	const b = after[0];
	// Paragraphs and quotes: a list's next line would be read by other readers into its last item.
	const text = (x: EditorBlock) => x.type === 'paragraph' || x.type === 'blockquote';
	if (!text(a) || !text(b) || (a.type === 'blockquote' && b.type === 'blockquote')) return false;
	if (!isSourceAnchored(a) || !isSourceAnchored(b)) return false;
	return a.sourceRange.end === b.sourceRange.start && !FENCE_OPEN.test(beforeText.slice(beforeText.lastIndexOf('\n') + 1));
}

/**
 * Whether a separator line (blank, or a bare marker in a callout) goes before child group `i`.
 * Groups read next to each other stay so, except a quote after a quote's lazy lines (paragraph lines
 * read next to it): other readers would take that quote's first line into the paragraph, so it is
 * set apart as the editor shows it.
 */
export function separatesGroup(groups: EditorBlock[][], written: string[], i: number): boolean {
	if (!groupsReadAdjacent(groups[i - 1], groups[i], written[i - 1])) return true;
	if (groups[i][0].type !== 'blockquote') return false;
	let k = i - 1;
	while (groups[k][0].type === 'paragraph') {
		if (k === 0 || !groupsReadAdjacent(groups[k - 1], groups[k], written[k - 1])) return false;
		k--;
	}
	return k < i - 1 && groups[k][0].type === 'blockquote';
}

/**
 * Whether the comment that keeps two lists apart for other readers goes before child group `i`: it
 * opens a list held apart from a list of the same marker above, with only empty lines between.
 */
export function listsApartBeforeGroup(groups: EditorBlock[][], written: string[], i: number): boolean {
	if (groups[i][0].type !== 'listItem') return false;
	let k = i - 1;
	while (k >= 0 && groups[k][0].type === 'paragraph' && !groups[k][0].children?.length && written[k].trim() === '') k--;
	return k >= 0 && groups[k][0].type === 'listItem' && listsApartNeedsComment(lastTopItemLine(written[k]), written[i]);
}

/** The opener, then each child group behind "> ", a lone ">" between groups. */
export function serializeCalloutData(data: CalloutBlockData, children: EditorBlock[], writeGroup: (g: EditorBlock[]) => string): string {
	const lines = [serializeCalloutOpener(data)];
	const groups = childGroups(children);
	const written = groups.map(writeGroup);
	groups.forEach((g, i) => {
		if (i > 0 && separatesGroup(groups, written, i)) lines.push('>');
		if (listsApartBeforeGroup(groups, written, i)) lines.push(blockquotePrefix(LISTS_APART_COMMENT), '>');
		lines.push(blockquotePrefix(written[i]));
	});
	return lines.join('\n');
}

export function serializeCalloutBlock(block: EditorBlock, writeGroup: (g: EditorBlock[]) => string): string {
	if (block.type !== 'callout') throw new Error('serializeCalloutBlock expects a callout block');
	return serializeCalloutData(block.data, block.children ?? [], writeGroup);
}

export function calloutFingerprint(block: EditorBlock, fp: (b: EditorBlock) => string): string {
	return `callout:${block.data.type}:${block.data.title}:${(block.children ?? []).map(fp).join('|')}`;
}
