import type { EditorBlock } from '../../model/types';
import { lineSpanRange, makeBlock, type ReadContext } from '../../reader/context';
import { closedBodyFence, parseContainerBodyBlocks, readBodyLine } from '../blockquote/syntax';
import { childGroups, listsApartBeforeGroup, separatesGroup } from '../callout/syntax';
import { LISTS_APART_COMMENT } from '../../model/lists-apart';

export interface ToggleBlockData {
	title: string;
	startLineIndex: number;
	collapsed?: true;
}

export function parseToggleOpener(line: string): { fence: number; collapsed: boolean; title: string } | null {
	const m = /^\s*(\+{3,})(?:-\s*(.*)|\s+(.*))$/.exec(line);
	if (!m) return null;
	return { fence: m[1].length, collapsed: m[2] !== undefined, title: (m[2] ?? m[3] ?? '').trim() };
}

export function isToggleCloser(line: string, fence: number): boolean {
	const m = /^\s*(\+{3,})\s*$/.exec(line);
	return m !== null && m[1].length === fence;
}

function toggleData(o: { collapsed: boolean; title: string }, i: number): ToggleBlockData {
	const d: ToggleBlockData = { title: o.title, startLineIndex: i };
	if (o.collapsed) d.collapsed = true;
	return d;
}

/** A toggle at the document level; a closed code fence in the body is part of it, so its lines never close the toggle. */
export function tryParseToggleAt(ctx: ReadContext, i: number): { block: EditorBlock; next: number } | null {
	if (ctx.fences.has(i)) return null;
	const o = parseToggleOpener(ctx.lines[i].line);
	if (!o) return null;
	let k = i + 1;
	let closed = -1;
	for (; k < ctx.lines.length; k++) {
		const fence = ctx.fences.get(k);
		if (fence) {
			k = fence.closeLine;
			continue;
		}
		if (isToggleCloser(ctx.lines[k].line, o.fence)) {
			closed = k;
			break;
		}
	}
	const bodyEnd = closed >= 0 ? closed : k;
	const children = parseContainerBodyBlocks(ctx, i + 1, bodyEnd, 0, false);
	const last = closed >= 0 ? closed : Math.max(i, bodyEnd - 1);
	return { block: makeBlock('toggle', lineSpanRange(ctx, i, last), toggleData(o, i), children), next: last + 1 };
}

export function readNestedToggle(ctx: ReadContext, i: number, end: number, depth: number): { block: EditorBlock; next: number } {
	const o = parseToggleOpener(readBodyLine(ctx.lines[i].line, depth)!)!;
	let closed = -1;
	for (let k = i + 1; k < end; k++) {
		const fence = closedBodyFence(ctx, k, end, depth);
		if (fence) {
			k = fence.next - 1;
			continue;
		}
		const s = readBodyLine(ctx.lines[k].line, depth);
		if (s !== null && isToggleCloser(s, o.fence)) {
			closed = k;
			break;
		}
	}
	const bodyEnd = closed >= 0 ? closed : end;
	const children = parseContainerBodyBlocks(ctx, i + 1, bodyEnd, depth, false);
	const last = closed >= 0 ? closed : Math.max(i, end - 1);
	return { block: makeBlock('toggle', lineSpanRange(ctx, i, last), toggleData(o, i), children), next: last + 1 };
}

export function serializeToggleOpener(data: ToggleBlockData, fence = 3): string {
	const f = '+'.repeat(fence) + (data.collapsed ? '-' : '');
	if (data.title.trim() === '') return data.collapsed ? f : f + ' ';
	return `${f} ${data.title}`;
}

export type ToggleBlock = ToggleBlockData;

/** The opener, the child groups a blank line apart (nested toggles one plus sign longer), the closing fence. */
export function serializeToggleData(data: ToggleBlockData, children: EditorBlock[], writeGroup: (g: EditorBlock[], fence: number) => string, fence = 3): string {
	const parts = [serializeToggleOpener(data, fence)];
	const groups = childGroups(children);
	const written = groups.map((g) => writeGroup(g, fence + 1));
	groups.forEach((g, i) => {
		if (i > 0 && separatesGroup(groups, written, i)) parts.push('');
		if (listsApartBeforeGroup(groups, written, i)) parts.push(LISTS_APART_COMMENT, '');
		parts.push(written[i]);
	});
	parts.push('+'.repeat(fence));
	return parts.join('\n');
}

export function serializeToggleBlock(block: EditorBlock, writeGroup: (g: EditorBlock[], fence: number) => string, fence = 3): string {
	if (block.type !== 'toggle') throw new Error('serializeToggleBlock expects a toggle block');
	return serializeToggleData(block.data, block.children ?? [], writeGroup, fence);
}

export function toggleFingerprint(block: EditorBlock, fp: (b: EditorBlock) => string): string {
	return `toggle:${block.data.title}:${(block.children ?? []).map(fp).join('|')}`;
}
