// The link editor's and the image dialog's changes: on one node of an inline list, on a root
// paragraph or heading, and on a text row in any container.
import type { EditorBlock, EditorDocument, InlineNode } from '../types';
import { isSourceAnchored, syntheticInlineRange } from '../types';
import type { DisplayWidth, FloatAlign } from '../../inline-specs/image-layout';
import { safeHref } from '../../inline-specs/safe-href';
import { inlineNodesToPlainText } from '../../inline/plain';
import { deepCloneInlines, normalizeInlineNodes, plainLength } from './inline-edits';
import { deepCloneBlock, findBlockLocation } from '../tree';
import { blockDisplayPlain } from '../display-plain';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { caret, fail, type BuiltTransaction, type SourceEditResult } from '../transactions/editor-transaction';
import { setBlockInlines } from '../transactions/block-operations';
import { focusedBlockTreeTransaction } from '../transactions/structural-transaction';
import { focusBlock } from '../../editor/focus-outcome';

export interface LinkEditPatch {
	label: string;
	href: string;
	title: string | null;
}

export interface ImageEditPatch {
	href: string;
	title: string | null;
	displayWidth: DisplayWidth;
	floatAlign: FloatAlign;
}

type LinkNode = Extract<InlineNode, { type: 'link' | 'autolink' }>;
type ImageNode = Extract<InlineNode, { type: 'image' }>;

const text = (t: string): InlineNode => ({ type: 'text', text: t, sourceRange: syntheticInlineRange() });

/** The index of the one top-level node of one of `kinds` whose plain span is exactly [start, end), or -1. */
export function soleInlineNodeAt(nodes: InlineNode[], start: number, end: number, kinds: readonly InlineNode['type'][]): number {
	let at = 0;
	for (let i = 0; i < nodes.length; i++) {
		const len = plainLength(nodes[i]);
		if (at === start && at + len === end && kinds.includes(nodes[i].type)) return i;
		if (at >= end) break;
		at += len;
	}
	return -1;
}

/** The link or autolink that covers exactly the range at the top of the list, or null. */
export function editableLinkNodeAtPlainRange(nodes: InlineNode[], start: number, end: number): LinkNode | null {
	const i = soleInlineNodeAt(nodes, start, end, ['link', 'autolink']);
	return i < 0 ? null : (nodes[i] as LinkNode);
}

/** The image that covers exactly the range at the top of the list, or null. */
export function imageNodeAtPlainRange(nodes: InlineNode[], start: number, end: number): ImageNode | null {
	const i = soleInlineNodeAt(nodes, start, end, ['image']);
	return i < 0 ? null : (nodes[i] as ImageNode);
}

/** The link editor's starting form for a link node. */
export function linkEditPatchFromNode(node: LinkNode): LinkEditPatch {
	if (node.type === 'autolink') return { label: '', href: node.href, title: null };
	if (node.referenceLabel !== undefined) return { label: '', href: node.href ?? '', title: node.title };
	return { label: inlineNodesToPlainText(node.children), href: node.href ?? '', title: node.title };
}

/** An address the link and image edits may write: empty, or one that passes the safe address test. */
function usableAddress(href: string): boolean {
	return href === '' || safeHref(href) !== null;
}

/** The node a link patch makes of a link or autolink; null when the patch's address is unsafe. */
export function inlineNodeFromLinkPatch(node: LinkNode, patch: LinkEditPatch): InlineNode | null {
	const label = patch.label;
	const href = patch.href;
	if (!usableAddress(href)) return null;
	const r = syntheticInlineRange();
	if (node.type === 'autolink') {
		if (label === '') return { type: 'autolink', href: href || node.href, sourceRange: r };
		return { type: 'link', children: [text(label)], href, title: patch.title, sourceRange: r };
	}
	if (node.referenceLabel !== undefined && label === '') {
		return { ...node, children: deepCloneInlines(node.children), href, title: patch.title ?? node.title, sourceRange: r };
	}
	const children = label !== '' ? [text(label)] : [text(inlineNodesToPlainText(node.children))];
	return { type: 'link', children, href, title: patch.title, sourceRange: r };
}

/** The list with the one link at the range changed by the patch; null when it does not apply. */
export function patchLinkInInlines(nodes: InlineNode[], start: number, end: number, patch: LinkEditPatch): InlineNode[] | null {
	const i = soleInlineNodeAt(nodes, start, end, ['link', 'autolink']);
	if (i < 0) return null;
	const next = inlineNodeFromLinkPatch(nodes[i] as LinkNode, patch);
	if (!next) return null;
	return normalizeInlineNodes([...deepCloneInlines(nodes.slice(0, i)), next, ...deepCloneInlines(nodes.slice(i + 1))]);
}

/** The list with the one link at the range replaced by its label (an autolink by its address); null when none. */
export function unlinkLinkInInlines(nodes: InlineNode[], start: number, end: number): InlineNode[] | null {
	const i = soleInlineNodeAt(nodes, start, end, ['link', 'autolink']);
	if (i < 0) return null;
	const n = nodes[i] as LinkNode;
	const inner = n.type === 'autolink' ? [text(n.href)] : deepCloneInlines(n.children);
	return normalizeInlineNodes([...deepCloneInlines(nodes.slice(0, i)), ...inner, ...deepCloneInlines(nodes.slice(i + 1))]);
}

/** The image a patch makes, keeping the alt text; null when the address is unsafe. */
export function inlineImageNodeFromPatch(node: ImageNode, patch: ImageEditPatch): InlineNode | null {
	if (!usableAddress(patch.href)) return null;
	const full = patch.displayWidth === 'full';
	return {
		type: 'image',
		children: deepCloneInlines(node.children),
		href: patch.href === '' ? null : patch.href,
		title: patch.title,
		displayWidth: patch.displayWidth,
		floatAlign: full || patch.displayWidth === null ? null : patch.floatAlign,
		sourceRange: syntheticInlineRange()
	} as InlineNode;
}

export function patchImageInInlines(nodes: InlineNode[], start: number, end: number, patch: ImageEditPatch): InlineNode[] | null {
	const i = soleInlineNodeAt(nodes, start, end, ['image']);
	if (i < 0) return null;
	const next = inlineImageNodeFromPatch(nodes[i] as ImageNode, patch);
	if (!next) return null;
	return normalizeInlineNodes([...deepCloneInlines(nodes.slice(0, i)), next, ...deepCloneInlines(nodes.slice(i + 1))]);
}

export function imageEditPatchFromNode(node: ImageNode): ImageEditPatch {
	return { href: node.href ?? '', title: node.title, displayWidth: node.displayWidth ?? null, floatAlign: node.floatAlign ?? null };
}

export type ImageWidthMode = 'default' | 'full' | 'custom';
export type ImageAlignChoice = 'inline' | 'left' | 'center' | 'right';
export interface ImageFormState {
	href: string;
	title: string;
	widthMode: ImageWidthMode;
	widthPx: string;
	align: ImageAlignChoice;
}

/** The image dialog's starting form: full width, a custom pixel width, or the default. */
export function imageFormStateFromPatch(patch: ImageEditPatch): ImageFormState {
	const w = patch.displayWidth;
	const custom = typeof w === 'number' && w > 0;
	return {
		href: patch.href,
		title: patch.title ?? '',
		widthMode: w === 'full' ? 'full' : custom ? 'custom' : 'default',
		widthPx: custom ? String(w) : '200',
		align: custom && patch.floatAlign ? patch.floatAlign : 'inline'
	};
}

/** The patch a submitted form gives; null when the address is empty or a custom width is not a whole number above 0. */
export function imageEditPatchFromForm(form: ImageFormState): ImageEditPatch | null {
	const href = form.href.trim();
	if (href === '') return null;
	const title = form.title.trim() === '' ? null : form.title.trim();
	if (form.widthMode === 'full') return { href, title, displayWidth: 'full', floatAlign: null };
	if (form.widthMode === 'default') return { href, title, displayWidth: null, floatAlign: null };
	const raw = form.widthPx.trim();
	if (!/^\d+$/.test(raw) || Number(raw) <= 0) return null;
	return { href, title, displayWidth: Number(raw), floatAlign: form.align === 'inline' ? null : form.align };
}

// ---- root paragraphs and headings ----

function rootTextBlock(doc: EditorDocument, index: number, only: string): EditorBlock | string {
	const b = index >= 0 && index < doc.blocks.length ? doc.blocks[index] : null;
	if (!b) return 'Invalid block index.';
	if (b.type !== 'paragraph' && b.type !== 'heading') return only;
	if (!isSourceAnchored(b)) return 'Block is not editable.';
	return b;
}

/** A text row's inline nodes; its display text as one text node when it holds none. */
export function rowInlineNodes(b: EditorBlock): InlineNode[] {
	if (b.inlines && b.inlines.length) return b.inlines;
	const t = blockDisplayPlain(b);
	return t === '' ? [] : [text(t)];
}

function rewriteRoot(source: string, doc: EditorDocument, index: number, only: string, error: string, change: (nodes: InlineNode[]) => InlineNode[] | null, caretAt: number): SourceEditResult {
	const b = rootTextBlock(doc, index, only);
	if (typeof b === 'string') return fail(b);
	const next = change(rowInlineNodes(b));
	if (!next) return fail(error);
	const copy = deepCloneBlock(b);
	setBlockInlines(copy, next);
	const md = serializeEditorBlock(copy, source);
	const { start, end } = b.sourceRange;
	const written = normalizeBlockSliceReplacement(source, start, end, md);
	const at = Math.max(0, Math.min(caretAt, inlineNodesToPlainText(next).length));
	return { ok: true, source: source.slice(0, start) + written + source.slice(end), selection: caret(start), focusAfter: { mode: 'blockId', blockId: b.id, plain: { start: at, end: at } } };
}

const LINK_ONLY = 'Inline link edit applies to paragraphs and headings only.';
const IMAGE_ONLY = 'Inline image edit applies to paragraphs and headings only.';

/** A link patch on a root paragraph or heading; the caret goes to the range start. */
export function applyInlineLinkUpdate(source: string, doc: EditorDocument, index: number, start: number, end: number, patch: LinkEditPatch): SourceEditResult {
	return rewriteRoot(source, doc, index, LINK_ONLY, 'Could not update link.', (n) => patchLinkInInlines(n, start, end, patch), start);
}

export function applyInlineLinkUnlink(source: string, doc: EditorDocument, index: number, start: number, end: number): SourceEditResult {
	return rewriteRoot(source, doc, index, LINK_ONLY, 'Could not update link.', (n) => unlinkLinkInInlines(n, start, end), start);
}

/** An image patch on a root paragraph or heading; the caret goes to the range end. */
export function applyInlineImageUpdate(source: string, doc: EditorDocument, index: number, start: number, end: number, patch: ImageEditPatch): SourceEditResult {
	return rewriteRoot(source, doc, index, IMAGE_ONLY, 'Could not update image.', (n) => patchImageInInlines(n, start, end, patch), end);
}

// ---- rows in any container ----

const ROW_KINDS = new Set(['paragraph', 'heading', 'listItem', 'blockquote']);

/**
 * A change on a text row wherever it sits (a list, a quote, a callout, a toggle, a column lane): the row
 * is found by id and written back through its containers, as typed text is.
 */
function rowEdit(source: string, doc: EditorDocument, rowId: string, change: (nodes: InlineNode[]) => InlineNode[] | null, error: string, txId: string): BuiltTransaction {
	const row = findBlockLocation(doc.blocks, rowId)?.block;
	if (!row || !ROW_KINDS.has(row.type)) return fail('Inline edit applies to text rows only.');
	const next = change(rowInlineNodes(row));
	if (!next) return fail(error);
	return focusedBlockTreeTransaction(source, doc, rowId, txId, (_top, t) => {
		setBlockInlines(t.block, next);
		return focusBlock(rowId);
	});
}

/** The image dialog's new picture at the start of a row's nodes, a space between it and any text. */
export function imageBeforeRowText(nodes: InlineNode[], image: InlineNode): InlineNode[] {
	return inlineNodesToPlainText(nodes).trim() === '' ? [image] : normalizeInlineNodes([image, text(' '), ...deepCloneInlines(nodes)]);
}

export function applyRowImageInsertTransaction(source: string, doc: EditorDocument, rowId: string, image: InlineNode): BuiltTransaction {
	return rowEdit(source, doc, rowId, (n) => imageBeforeRowText(n, image), 'Could not insert image.', 'row-image-insert');
}

export function applyRowInlineLinkUpdateTransaction(source: string, doc: EditorDocument, rowId: string, start: number, end: number, patch: LinkEditPatch): BuiltTransaction {
	return rowEdit(source, doc, rowId, (n) => patchLinkInInlines(n, start, end, patch), 'Could not update link.', 'row-link-edit');
}

export function applyRowInlineLinkUnlinkTransaction(source: string, doc: EditorDocument, rowId: string, start: number, end: number): BuiltTransaction {
	return rowEdit(source, doc, rowId, (n) => unlinkLinkInInlines(n, start, end), 'Could not update link.', 'row-link-unlink');
}

export function applyRowInlineImageUpdateTransaction(source: string, doc: EditorDocument, rowId: string, start: number, end: number, patch: ImageEditPatch): BuiltTransaction {
	return rowEdit(source, doc, rowId, (n) => patchImageInInlines(n, start, end, patch), 'Could not update image.', 'row-image-edit');
}
