// "Turn into": one conversion chosen by the block's kind, its place in the tree and the target.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { findBlockLocation } from '../tree';
import { canNestUnder } from '../nesting';
import { serializeEditorBlock, normalizeBlockSliceReplacement, serializeInlineNodes } from '../../writer/serialize';
import { listsApartLead, listsApartTrail } from '../lists-apart';
import { readDocument } from '../../reparse/coordinator';
import { headingMarkdown } from '../../block-specs/heading/syntax';
import { fenceFor } from '../../block-specs/code-fence/syntax';
import { serializeCalloutOpener } from '../../block-specs/callout/syntax';
import { serializeBookmarkData } from '../../block-specs/bookmark/syntax';
import { paragraphBlockFromPlainText } from '../../block-specs/paragraph/syntax';
import { bookmarkReplacementFromParagraph, paragraphMarkdownFromBookmark, paragraphReplacementFromBookmark } from '../../block-specs/bookmark/bookmark-edits';
import { convertBlockToTable } from '../../block-specs/table/table-edits';
import { buildDetachedInlines } from '../../inline/build-inlines';
import { blockDisplayPlain, blockquoteDisplayPlain, headingDisplayPlain, listItemDisplayPlain } from '../display-plain';
import { deepCloneInlines } from '../inline/inline-edits';
import { clampLevel, replaceBlockByIdTransaction, setBlockInlines } from '../transactions/block-operations';
import { caret, fail, replaceSlice, sourceEditToTransaction, type EditorTransaction } from '../transactions/editor-transaction';
import type { FocusOutcome } from '../../editor/focus-outcome';
import { listRegionStructMutation, textNodes } from './list-edits';
import { replaceContainerRow } from './container-row-kind';

export type TurnIntoTarget =
	| 'paragraph' | `heading${number}` | 'bulletList' | 'numberedList' | 'taskList' | 'blockquote' | 'callout' | 'toggle'
	| 'codeFence' | 'horizontalRule' | 'table' | 'toc' | 'htmlBlock' | 'bookmark' | 'columns';

export type TurnIntoResult =
	| { ok: true; transaction: EditorTransaction | null; focus?: FocusOutcome; dirtyTopLevelIndex: number; nested: boolean; startsPreview?: string }
	| { ok: false; error: string | null };

const nothing = (index: number): TurnIntoResult => ({ ok: true, transaction: null, dirtyTopLevelIndex: index, nested: false });
const refuse = (error: string | null): TurnIntoResult => ({ ok: false, error });

export function headingLevelOf(target: string): number | null {
	const m = /^heading(\d)$/.exec(target);
	return m ? clampLevel(Number(m[1])) : null;
}

/** The text a conversion carries over, trimmed at its end (Markdown of paragraphs, marks included). */
export function bodyPlainFromBlock(b: EditorBlock, source?: string): string {
	switch (b.type) {
		case 'paragraph': {
			const copy = { ...b, children: undefined, data: { ...b.data, firstLineIndent: undefined } };
			const md = serializeEditorBlock(copy, source);
			return (md === ' ' ? '' : md).trimEnd();
		}
		case 'heading': return headingDisplayPlain(b).trimEnd();
		case 'blockquote': return blockquoteDisplayPlain(b, source).trimEnd();
		case 'listItem': return listItemDisplayPlain(b, source).trimEnd();
		default: return blockDisplayPlain(b, source).trimEnd();
	}
}

function headingStored(b: EditorBlock): string {
	return b.inlines && b.inlines.length ? serializeInlineNodes(b.inlines) : String(b.data.text ?? '');
}

function calloutOpenerLine(type: string, title: string): string {
	return serializeCalloutOpener({ type, title, lineIndex: 0 });
}

// A blank line would end the HTML block at its opening tag.
function htmlBlockMarkdown(text: string): string {
	return text ? `<div>\n${text}\n</div>` : '<div>\n</div>';
}

function codeFenceMarkdown(text: string): string {
	const f = fenceFor(text);
	return `${f}\n${text}\n${f}`;
}

function textBlock(type: 'paragraph' | 'blockquote', b: EditorBlock, text: string, children?: EditorBlock[]): EditorBlock {
	const out: EditorBlock = { type, id: b.id, sourceRange: { ...b.sourceRange }, data: type === 'paragraph' ? paragraphBlockFromPlainText(text || ' ', b.sourceRange.startLine) : {} };
	out.inlines = text === '' ? [] : buildDetachedInlines(text);
	if (children?.length) out.children = children;
	return out;
}

function container(type: 'callout' | 'toggle', b: EditorBlock, title: string, children: EditorBlock[] | undefined, calloutType = 'note'): EditorBlock {
	const data = type === 'callout' ? { type: calloutType, title, lineIndex: b.sourceRange.startLine } : { title, startLineIndex: b.sourceRange.startLine };
	const out: EditorBlock = { type, id: b.id, sourceRange: { ...b.sourceRange }, data };
	if (children?.length) out.children = children;
	return out;
}

function childrenAllowed(kids: EditorBlock[] | undefined, under: EditorBlock['type']): boolean {
	return (kids ?? []).every((k) => canNestUnder(under, k.type));
}

/** Markdown written for a top-level block and the caret's source offset within it (null: only the selection moves). */
type Written = { md: string; caretAt?: number; plain?: number } | { error: string };

function endOfTitle(type: 'callout' | 'toggle', title: string, calloutType = 'note'): { caretAt: number; plain: number } {
	if (type === 'callout') return { caretAt: calloutOpenerLine(calloutType, title).length, plain: title.length };
	return { caretAt: 4 + title.length, plain: title.length };
}

function topLevelMarkdown(b: EditorBlock, target: string, source: string): Written | null {
	const level = headingLevelOf(target);
	const kind = b.type;
	const text = bodyPlainFromBlock(b, source);
	const end = (md: string, t: string) => ({ md, caretAt: md.length, plain: t.length });
	if (kind === 'paragraph' || kind === 'heading') {
		const stored = kind === 'heading' ? headingStored(b) : text;
		if (level !== null) return kind === 'paragraph' ? end(headingMarkdown(level, text), text) : { md: headingMarkdown(level, stored) };
		switch (target) {
			case 'paragraph': return kind === 'heading' ? { md: stored || ' ' } : null;
			case 'bulletList': return kind === 'paragraph' ? end(`- ${text}`, text) : { md: `- ${stored}` };
			case 'numberedList': return { md: `1. ${text}`, caretAt: 3 + text.length, plain: text.length };
			case 'blockquote': return { md: text ? `> ${text}` : '> ', caretAt: 2 + text.length, plain: text.length };
			case 'callout': return { md: calloutOpenerLine('note', text), ...endOfTitle('callout', text) };
			case 'toggle': return { md: `+++ ${text}\n+++`, ...endOfTitle('toggle', text) };
			case 'codeFence': {
				const md = codeFenceMarkdown(text);
				return { md, caretAt: md.indexOf('\n') + 1 + text.length, plain: text.length };
			}
			case 'horizontalRule': return { md: '---' };
			case 'toc': return { md: '::toc' };
			case 'htmlBlock': return { md: htmlBlockMarkdown(text) };
		}
		return null;
	}
	if (kind === 'codeFence') {
		const code = String(b.data.code ?? '');
		if (level !== null) return { md: headingMarkdown(level, code) };
		switch (target) {
			case 'paragraph': return { md: code || ' ' };
			case 'blockquote': return { md: serializeEditorBlock(textBlock('blockquote', b, code)) };
			case 'callout': return { md: calloutOpenerLine('note', code), ...endOfTitle('callout', code) };
			case 'toggle': return { md: `+++ ${code}\n+++`, ...endOfTitle('toggle', code) };
			case 'bulletList': return { md: `- ${code}` };
			case 'numberedList': return { md: `1. ${code}` };
		}
		return null;
	}
	if (kind === 'toc' && target === 'paragraph') return { md: 'Table of contents' };
	// A divider written as "---" would read back as a divider: it becomes an empty paragraph.
	if (kind === 'horizontalRule' && target === 'paragraph') return { md: ' ' };
	if (kind === 'bookmark' && target === 'paragraph') {
		const md = paragraphMarkdownFromBookmark(b.data);
		return { md, caretAt: md.length };
	}
	if (kind === 'blockquote' || kind === 'callout' || kind === 'toggle') {
		const kids = b.children;
		const has = !!kids?.length;
		if (target === kind) return { md: '' };
		if (target === 'paragraph') {
			if (!childrenAllowed(kids, 'paragraph')) return { error: 'Children cannot be preserved as paragraph.' };
			return { md: serializeEditorBlock(textBlock('paragraph', b, text, kids), source) };
		}
		if (level !== null) return has ? { error: 'Heading cannot preserve children.' } : { md: headingMarkdown(level, text) };
		if (target === 'codeFence') return has ? { error: 'Code block cannot preserve children.' } : { md: codeFenceMarkdown(text) };
		if (target === 'horizontalRule') return has ? { error: 'Divider cannot preserve children.' } : { md: '---' };
		if (target === 'toc') return has ? { error: 'Table of contents cannot preserve children.' } : { md: '::toc' };
		if (target === 'bulletList' || target === 'numberedList') {
			if (!childrenAllowed(kids, 'listItem')) return { error: 'List item cannot preserve children.' };
			const ordered = target === 'numberedList';
			const item: EditorBlock = { type: 'listItem', id: b.id, sourceRange: { ...b.sourceRange }, data: ordered ? { ordered, ordinalValue: 1, indentColumns: 0 } : { ordered, indentColumns: 0 }, inlines: text ? buildDetachedInlines(text) : [] };
			if (has) item.children = kids;
			return { md: serializeEditorBlock(item, source) };
		}
		if (target === 'callout' || target === 'toggle') {
			const calloutType = kind === 'toggle' ? 'info' : 'note';
			const c = container(target, b, text, kids, calloutType);
			return { md: serializeEditorBlock(c, source), ...endOfTitle(target, text, calloutType) };
		}
		if (target === 'blockquote') return { md: serializeEditorBlock(textBlock('blockquote', b, text, kids), source) };
	}
	return null;
}

function listItemReplacement(item: EditorBlock, target: string, nested: boolean, source: string): EditorBlock | string | null {
	const text = listItemDisplayPlain(item, source);
	const kids = item.children;
	const level = headingLevelOf(target);
	const nodes = item.inlines?.length ? deepCloneInlines(item.inlines) : textNodes(text);
	switch (target) {
		case 'paragraph': {
			if (!childrenAllowed(kids, 'paragraph')) return 'Children cannot be preserved as paragraph.';
			const p: EditorBlock = { type: 'paragraph', id: item.id, sourceRange: { ...item.sourceRange }, data: paragraphBlockFromPlainText(text || ' ', item.sourceRange.startLine) };
			setBlockInlines(p, nodes);
			if (kids?.length) p.children = kids;
			return p;
		}
		case 'blockquote': {
			if (!childrenAllowed(kids, 'blockquote')) return 'Children cannot be preserved as paragraph.';
			const q: EditorBlock = { type: 'blockquote', id: item.id, sourceRange: { ...item.sourceRange }, data: {}, inlines: text === '' ? nodes : textNodes(text) };
			if (kids?.length) q.children = kids;
			return q;
		}
		case 'callout':
		case 'toggle':
			if (!childrenAllowed(kids, target)) return 'Children cannot be preserved as paragraph.';
			return container(target, item, text, kids);
		case 'bulletList':
		case 'numberedList': {
			const ordered = target === 'numberedList';
			if (!!item.data.ordered === ordered) return null;
			return { ...item, data: ordered ? { ...item.data, ordered, ordinalValue: 1 } : { ...item.data, ordered } };
		}
		case 'codeFence':
			if (kids?.length) return 'Code block cannot preserve children.';
			return { type: 'codeFence', id: item.id, sourceRange: { ...item.sourceRange }, data: { language: '', code: text } };
	}
	if (level !== null) {
		if (nested) return 'Heading requires top-level list item.';
		if (kids?.length) return 'Heading cannot preserve children.';
		return { type: 'heading', id: item.id, sourceRange: { ...item.sourceRange }, data: { level, text, lineIndex: item.sourceRange.startLine }, inlines: nodes };
	}
	return 'unlisted';
}

/** The nested rebuild of a paragraph or heading into another kind, in place. */
export function turnTextBlockInto(b: EditorBlock, target: string): EditorBlock | null {
	const text = blockDisplayPlain(b);
	const line = b.sourceRange.startLine;
	const base = { id: b.id, sourceRange: { ...b.sourceRange } };
	const nodes = b.inlines ? deepCloneInlines(b.inlines) : textNodes(text);
	const level = headingLevelOf(target);
	if (level !== null) return { ...base, type: 'heading', data: { level, text, lineIndex: line }, inlines: nodes };
	const withKids = (x: EditorBlock) => (b.children?.length ? { ...x, children: b.children } : x);
	switch (target) {
		case 'paragraph': return withKids({ ...base, type: 'paragraph', data: paragraphBlockFromPlainText(text || ' ', line), inlines: nodes });
		case 'bulletList':
		case 'numberedList':
		case 'taskList': {
			const data: Record<string, unknown> = { ordered: target === 'numberedList', indentColumns: 0 };
			if (target === 'numberedList') data.ordinalValue = 1;
			if (target === 'taskList') data.task = 'todo';
			return withKids({ ...base, type: 'listItem', data, inlines: nodes });
		}
		case 'blockquote': return withKids({ ...base, type: 'blockquote', data: {}, inlines: nodes });
		case 'codeFence': return { ...base, type: 'codeFence', data: { language: '', code: text } };
		case 'callout': return withKids({ ...base, type: 'callout', data: { type: 'note', title: text, lineIndex: line } });
		case 'toggle': return withKids({ ...base, type: 'toggle', data: { title: text, startLineIndex: line } });
		case 'horizontalRule': return { ...base, type: 'horizontalRule', data: {} };
		case 'table': return { ...base, type: 'table', data: { headers: [text, ''], aligns: ['left', 'left'], rows: [], startLineIndex: line } };
		case 'toc': return { ...base, type: 'toc', data: { entries: [] } };
		case 'htmlBlock': return { ...base, type: 'htmlBlock', data: { kind: 'html', html: htmlBlockMarkdown(text), startLine: line } };
	}
	return null;
}

/**
 * Where the caret goes after a row of a column lane changed kind, as at the top level: in the text it
 * kept, at the end of a container's title, in a table's first header cell; none for a block without
 * text (the editor then puts it in a new code block's code, or on a new line after the block).
 */
function nestedTurnIntoFocus(rep: EditorBlock, start: number, kept: FocusOutcome | undefined): FocusOutcome | undefined {
	if (rep.type === 'callout' || rep.type === 'toggle') {
		const { caretAt, plain } = endOfTitle(rep.type, String(rep.data.title ?? ''));
		return { mode: 'sourceOffset', offset: start + caretAt, plain: { start: plain, end: plain } };
	}
	if (rep.type === 'table') return { mode: 'sourceOffset', offset: start, tableCell: { row: -1, col: 0 }, plain: { start: 0, end: 0 } };
	return ['codeFence', 'htmlBlock', 'horizontalRule', 'toc'].includes(rep.type) ? undefined : kept;
}

/** Builds the conversion; `ok: false` with a null error is a combination that does not apply. */
export function buildTurnInto(source: string, doc: EditorDocument, blockId: string, target: TurnIntoTarget | string): TurnIntoResult {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return refuse(null);
	const b = loc.block;
	const index = loc.topLevelIndex;
	if (b.type === 'listItem') {
		const listTargets = ['paragraph', 'blockquote', 'callout', 'toggle', 'bulletList', 'numberedList', 'codeFence'];
		if (!listTargets.includes(target) && headingLevelOf(target) === null) return refuse(null);
		if (!isSourceAnchored(b)) return refuse('Block is not editable.');
		const rep = listItemReplacement(b, target, loc.parent !== null, source);
		if (rep === 'unlisted') return refuse(null);
		if (typeof rep === 'string') return refuse(rep);
		if (rep === null) return nothing(index);
		if (!canNestUnder(loc.parent ? loc.parent.type : null, rep.type)) return refuse(`${rep.type} not allowed under current parent.`);
		const built = listRegionStructMutation(source, doc, blockId, (tree) => {
			const l = findBlockLocation(tree, blockId);
			if (!l) return null;
			l.siblings[l.index] = rep;
			return tree;
		}, 'turn-into', blockId);
		if (!built.ok) return built.reason === 'no-change' ? nothing(index) : refuse(built.error);
		return { ok: true, transaction: built.transaction, dirtyTopLevelIndex: index, nested: true, focus: { mode: 'blockId', blockId } };
	}
	if (loc.parent) {
		if (b.type === 'paragraph' && target === 'bookmark') {
			const rep = bookmarkReplacementFromParagraph(b);
			if (typeof rep === 'string') return refuse(rep);
			if (!canNestUnder(loc.parent.type, 'bookmark')) return refuse('bookmark not allowed under current parent.');
			const built = replaceBlockByIdTransaction(source, doc, blockId, rep, { mode: 'blockId', blockId, plain: { start: 0, end: 0 } });
			return built.ok ? { ok: true, transaction: built.transaction, focus: built.focus, dirtyTopLevelIndex: index, nested: false, startsPreview: rep.data.url } : refuse(built.error);
		}
		if (b.type === 'bookmark' && target === 'paragraph') {
			const rep = paragraphReplacementFromBookmark(b, (md) => buildDetachedInlines(md));
			if (typeof rep === 'string') return refuse(rep);
			const built = replaceBlockByIdTransaction(source, doc, blockId, rep, { mode: 'blockId', blockId, plain: { start: 0, end: 0 } });
			return built.ok ? { ok: true, transaction: built.transaction, focus: built.focus, dirtyTopLevelIndex: index, nested: false } : refuse(built.error);
		}
		if (b.type !== 'paragraph' && b.type !== 'heading') return refuse(null);
		const rep = turnTextBlockInto(b, target);
		if (!rep || !canNestUnder(loc.parent.type, rep.type)) return refuse(null);
		const len = blockDisplayPlain(b).length;
		const keepsText = ['paragraph', 'heading', 'listItem', 'blockquote'].includes(rep.type);
		const plain = keepsText ? len : 0;
		const built = replaceContainerRow(source, doc, loc, rep, { start: plain, end: plain });
		if (!built.ok) return refuse(built.error);
		return { ok: true, transaction: built.transaction, focus: nestedTurnIntoFocus(rep, b.sourceRange.start, built.focus), dirtyTopLevelIndex: index, nested: false };
	}
	if (target === 'table') {
		const r = convertBlockToTable(source, doc, blockId);
		if (!r.ok) return refuse(r.error);
		return { ok: true, transaction: sourceEditToTransaction(`turn-into:${blockId}`, source, r), dirtyTopLevelIndex: index, nested: false, focus: { mode: 'sourceOffset', offset: b.sourceRange.start, tableCell: { row: -1, col: 0 } } };
	}
	if (!isSourceAnchored(b)) return refuse('Block is not editable.');
	if (target === 'bookmark') {
		if (b.type !== 'paragraph') return refuse(null);
		const rep = bookmarkReplacementFromParagraph(b);
		if (typeof rep === 'string') return refuse(rep);
		return writeTop(source, b, index, serializeBookmarkData(rep.data), b.sourceRange.start, 0, rep.data.url);
	}
	const w = topLevelMarkdown(b, target, source);
	if (w === null) return refuse(null);
	if ('error' in w) return refuse(w.error);
	if (w.md === '') return nothing(index);
	const lead = listsApartLead(source, doc, index, w.md);
	const trail = listsApartTrail(source, doc, index, w.md);
	const caretAt = w.caretAt ?? (trail ? w.md.length : undefined);
	return writeTop(source, b, index, lead + w.md + trail, caretAt !== undefined ? b.sourceRange.start + lead.length + caretAt : undefined, w.plain);
}

function writeTop(source: string, b: EditorBlock, index: number, md: string, caretAt?: number, plain?: number, preview?: string): TurnIntoResult {
	const { start, end } = b.sourceRange;
	const written = normalizeBlockSliceReplacement(source, start, end, md);
	const transaction: EditorTransaction = {
		id: `turn-into:${b.id}`,
		operations: [replaceSlice(start, end, written)],
		selection: caret(caretAt ?? start + md.length)
	};
	const focus: FocusOutcome | undefined = caretAt !== undefined ? { mode: 'sourceOffset', offset: caretAt, plain: { start: plain ?? 0, end: plain ?? 0 } } : undefined;
	return { ok: true, transaction, focus, dirtyTopLevelIndex: index, nested: false, startsPreview: preview };
}

