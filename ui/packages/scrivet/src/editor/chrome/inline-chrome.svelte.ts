// The floating formatting controls' shared state and the rules they follow: when the selection
// toolbar may show, which marks are active, and what each button does.
import type { DocumentSelection, EditorBlock, InlineNode, TableCellAddress } from '../../model/types';
import { syntheticInlineRange } from '../../model/types';
import { findBlockLocation } from '../../model/tree';
import { blockDisplayPlain } from '../../model/display-plain';
import { inlineRangeIntersectsKind, plainLength, type InlineWrapKind } from '../../model/inline/inline-edits';
import {
	editableLinkNodeAtPlainRange,
	imageEditPatchFromNode,
	imageFormStateFromPatch,
	imageNodeAtPlainRange,
	inlineImageNodeFromPatch,
	linkEditPatchFromNode,
	type ImageEditPatch,
	type LinkEditPatch
} from '../../model/inline/link-image-edits';
import { getModalManager, type ModalManager } from 'brenmoor-ui';
import ImageEditDialog from './ImageEditDialog.svelte';
import { safeHref } from '../../inline-specs/safe-href';
import { tableCellModelInlines } from '../../block-specs/table/table-edits';
import { blockCommandContext, getCommandsForSurface, type CommandContext, type EditorCommand } from '../commands';
import type { MarkdownEditor } from '../markdown-editor.svelte';
import type { AnchorRect } from 'brenmoor-ui';
import { VERTICAL_COVERED_ATTRIBUTE } from '../vertical-highlight-paint';

export type ChromePanel = 'root' | 'link-edit' | 'highlight' | 'heading';
export type ChromeRect = AnchorRect;

export class InlineChromeState {
	mode = $state<'closed' | 'selection'>('closed');
	panel = $state<ChromePanel>('root');
	editor = $state.raw<MarkdownEditor | null>(null);
	blockId = $state<string | null>(null);
	tableCell = $state.raw<TableCellAddress | null>(null);
	plainStart = $state(0);
	plainEnd = $state(0);
	linkHover = $state(false);
	linkDraftHref = $state('');

	reset(): void {
		this.mode = 'closed';
		this.panel = 'root';
		this.editor = null;
		this.blockId = null;
		this.tableCell = null;
		this.plainStart = 0;
		this.plainEnd = 0;
		this.linkHover = false;
		this.linkDraftHref = '';
	}
}

export interface LinkEditTarget {
	blockId: string;
	plainStart: number;
	plainEnd: number;
	tableCell?: TableCellAddress;
}

export class LinkEditChromeState {
	active = $state(false);
	editor = $state.raw<MarkdownEditor | null>(null);
	target = $state.raw<LinkEditTarget | null>(null);
	initial = $state.raw<LinkEditPatch | null>(null);
	session = $state(0);
	/** The "Edit link" button the popover opens below. */
	anchor = $state.raw<HTMLElement | null>(null);

	open(editor: MarkdownEditor, target: LinkEditTarget, initial: LinkEditPatch, anchor: HTMLElement | null = null): void {
		this.editor = editor;
		this.anchor = anchor;
		this.target = target;
		this.initial = initial;
		this.active = true;
		this.session++;
	}

	reset(): void {
		this.active = false;
		this.editor = null;
		this.target = null;
		this.initial = null;
		this.anchor = null;
	}
}

/** The one toolbar and the one link editor of the page. */
export const inlineChrome = new InlineChromeState();
export const linkEditChrome = new LinkEditChromeState();

const TEXT_KINDS: EditorBlock['type'][] = ['paragraph', 'heading', 'listItem', 'blockquote'];
export const CHROME_WRAP_KINDS: InlineWrapKind[] = ['strong', 'emphasis', 'code', 'strikethrough', 'highlight', 'link'];

/** The model's conditions for the toolbar: a non-collapsed range in an editable text block or table cell. */
export function inlineSelectionChromeOk(editor: MarkdownEditor, selection: DocumentSelection | null): boolean {
	const p = selection?.plain;
	if (!selection || !p || p.start === p.end) return false;
	const loc = findBlockLocation(editor.document.blocks, selection.blockId);
	if (!loc) return false;
	const top = editor.document.blocks[loc.topLevelIndex];
	if (top.sourceRange.synthetic || top.sourceRange.start < 0) return false;
	if (selection.tableCell) return loc.block.type === 'table';
	return TEXT_KINDS.includes(loc.block.type);
}

/** The union of the page selection's client rectangles, or null when it shows none. */
export function selectionBoundingRect(doc: Document = document): ChromeRect | null {
	const sel = doc.getSelection?.();
	if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return null;
	// A selection over several rows: the rows it covers beside the caret's count too.
	const covered = Array.from(doc.querySelectorAll(`[${VERTICAL_COVERED_ATTRIBUTE}]`), (e) => e.getBoundingClientRect());
	const rects = [...Array.from(sel.getRangeAt(0).getClientRects()), ...covered].filter((r) => r.width > 0 || r.height > 0);
	if (rects.length === 0) return null;
	const left = Math.min(...rects.map((r) => r.left));
	const top = Math.min(...rects.map((r) => r.top));
	const right = Math.max(...rects.map((r) => r.right));
	const bottom = Math.max(...rects.map((r) => r.bottom));
	return { left, top, right, bottom, width: right - left, height: bottom - top };
}

/** The inline nodes the toolbar looks at: the block's (or cell's), else its plain text as one text node. */
export function currentInlinesForChrome(editor: MarkdownEditor, blockId: string, cell: TableCellAddress | null = null): InlineNode[] {
	const b = findBlockLocation(editor.document.blocks, blockId)?.block;
	if (!b) return [];
	if (cell) return b.type === 'table' ? tableCellModelInlines(b.data, cell.row, cell.col) : [];
	if (b.inlines && b.inlines.length) return b.inlines;
	const t = blockDisplayPlain(b, editor.source);
	return t === '' ? [] : [{ type: 'text', text: t, sourceRange: syntheticInlineRange() }];
}

export function activeWrapKindsForRange(nodes: InlineNode[], start: number, end: number): Set<InlineWrapKind> {
	const out = new Set<InlineWrapKind>();
	if (start === end) return out;
	for (const k of CHROME_WRAP_KINDS) if (inlineRangeIntersectsKind(nodes, start, end, k)) out.add(k);
	return out;
}

export type HighlightForRange = { kind: 'none' } | { kind: 'uniform'; color: string | null } | { kind: 'mixed' };

/** The colours of the highlights the range touches: none, one (null is the default) or several. */
export function highlightColorForRange(nodes: InlineNode[], start: number, end: number): HighlightForRange {
	const colours = new Set<string | null>();
	const walk = (list: InlineNode[], base: number) => {
		let at = base;
		for (const n of list) {
			const len = plainLength(n);
			if (at < end && at + len > start) {
				if (n.type === 'highlight') colours.add(n.color);
				if ('children' in n) walk(n.children, at);
			}
			at += len;
		}
	};
	walk(nodes, 0);
	if (colours.size === 0) return { kind: 'none' };
	if (colours.size === 1) return { kind: 'uniform', color: [...colours][0] };
	return { kind: 'mixed' };
}

/** The range the buttons act on: the live selection while it is still in the block and not collapsed. */
export function chromeRange(state: InlineChromeState = inlineChrome): { start: number; end: number } {
	const ed = state.editor;
	const live = ed?.documentSelection;
	if (live && live.blockId === state.blockId && live.plain && live.plain.start !== live.plain.end) {
		return { start: Math.min(live.plain.start, live.plain.end), end: Math.max(live.plain.start, live.plain.end) };
	}
	return { start: state.plainStart, end: state.plainEnd };
}

export function applyWrapFromChrome(kind: InlineWrapKind, href: string | null = null, color: string | null = null, state: InlineChromeState = inlineChrome): boolean {
	const ed = state.editor;
	if (!ed || !state.blockId) return false;
	const { start, end } = chromeRange(state);
	if (start === end) return false;
	return ed.applyInlineWrapAtBlock(state.blockId, start, end, kind, href, color, state.tableCell ?? undefined);
}

/** A swatch's choice: the highlight wrap in that colour (null for the default), then the root panel. */
export function applyHighlightColorFromChrome(color: string | null, state: InlineChromeState = inlineChrome): boolean {
	const ok = applyWrapFromChrome('highlight', null, color, state);
	state.panel = 'root';
	return ok;
}

/** Apply in the link panel: the link wrap with the trimmed address over a non-empty range. */
export function applyLinkHrefFromChrome(raw: string, state: InlineChromeState = inlineChrome): boolean {
	const href = raw.trim();
	const { start, end } = chromeRange(state);
	if (start === end || href === '') return false;
	const ok = applyWrapFromChrome('link', href, null, state);
	state.panel = 'root';
	return ok;
}

/** Remove link: the link wrap with an empty address over the range, which takes the link away. */
export function applyUnlinkFromChrome(state: InlineChromeState = inlineChrome): boolean {
	return applyWrapFromChrome('link', '', null, state);
}

/** The address an "Open link" may open: one that passes the address test and is http, https or mailto. */
export function openableLinkAddress(raw: string): string | null {
	const safe = safeHref(raw);
	if (!safe) return null;
	return /^(https?|mailto):/i.test(safe) ? safe : null;
}

/** Opens an address through the host's opener, else a new window without opener or referrer; false when refused. */
export function openLinkFromChrome(editor: MarkdownEditor | null, raw: string, win: Pick<Window, 'open'> | null = typeof window === 'undefined' ? null : window): boolean {
	const href = openableLinkAddress(raw);
	if (!href) return false;
	const opener = editor?.hooks.openExternalUrl;
	if (opener) opener(href);
	else win?.open(href, '_blank', 'noopener,noreferrer');
	return true;
}


/**
 * The turn-into panel's entries: the block menu's turn-into commands for the block, by label.
 * `specCommands` are the kinds' command lists (the registry's, passed in: surfaces import this module).
 */
export function headingCommandsForChrome(editor: MarkdownEditor, blockId: string, specCommands: EditorCommand[][]): { command: EditorCommand; ctx: CommandContext }[] {
	const ctx = blockCommandContext(editor, blockId);
	if (!ctx) return [];
	return getCommandsForSurface('blockMenu', ctx, specCommands)
		.filter((c) => c.group === 'turnInto' && c.isEnabled(ctx))
		.map((command) => ({ command, ctx }));
}

export function runTurnIntoCommand(entry: { command: EditorCommand; ctx: CommandContext }, state: InlineChromeState = inlineChrome): void {
	entry.command.run(entry.ctx);
	state.reset();
}

/** The link atom an element belongs to, for the hover state. */
export function resolveLinkHoverFromElement(el: Element | null): HTMLElement | null {
	return (el?.closest('.md-atom-link, .md-atom-autolink') as HTMLElement | null) ?? null;
}

/** The "Edit link" button: the toolbar is reset and the link editor opens on the link with its starting form. */
export function openInlineLinkEditor(editor: MarkdownEditor, target: LinkEditTarget, anchor: HTMLElement | null, nodes: InlineNode[]): boolean {
	const node = editableLinkNodeAtPlainRange(nodes, target.plainStart, target.plainEnd);
	if (!node || editor.readonly) return false;
	inlineChrome.reset();
	linkEditChrome.open(editor, target, linkEditPatchFromNode(node), anchor);
	return true;
}

/** The link editor's Save: the trimmed label and address and the starting title; an empty address saves nothing. */
export function saveLinkEditFromChrome(label: string, href: string, state: LinkEditChromeState = linkEditChrome): boolean {
	const ed = state.editor;
	const t = state.target;
	if (!ed || !t || href.trim() === '') return false;
	return ed.applyInlineLinkEditAtBlock(t.blockId, t.plainStart, t.plainEnd, { label: label.trim(), href: href.trim(), title: state.initial?.title ?? null }, t.tableCell);
}

export function unlinkFromLinkEditor(state: LinkEditChromeState = linkEditChrome): boolean {
	const ed = state.editor;
	const t = state.target;
	if (!ed || !t) return false;
	return ed.applyInlineLinkUnlinkAtBlock(t.blockId, t.plainStart, t.plainEnd, t.tableCell);
}

function pageModals(): ModalManager | null {
	try {
		return getModalManager();
	} catch {
		return null;
	}
}

/** The "Edit image" button: the dialog starts from the picture; a saved form changes it. */
export async function openInlineImageEditor(editor: MarkdownEditor, target: LinkEditTarget, nodes: InlineNode[], modals: ModalManager | null = pageModals()): Promise<boolean> {
	const node = imageNodeAtPlainRange(nodes, target.plainStart, target.plainEnd);
	if (!node || !modals || editor.readonly) return false;
	inlineChrome.reset();
	const patch = await modals.open<ImageEditPatch>(ImageEditDialog, { initial: imageFormStateFromPatch(imageEditPatchFromNode(node)) }, { closeOnBackdrop: true, closeOnEscape: true });
	if (!patch) return false;
	return editor.applyInlineImageEditAtBlock(target.blockId, target.plainStart, target.plainEnd, patch, target.tableCell);
}

/**
 * The slash menu's Image: the image dialog for a new picture, which goes at the start of the
 * paragraph (before its text, if any) once the dialog is saved with an address.
 */
export async function insertImageFromDialog(editor: MarkdownEditor, blockId: string, modals: ModalManager | null = pageModals()): Promise<boolean> {
	if (!modals || editor.readonly) return false;
	inlineChrome.reset();
	const blank: ImageEditPatch = { href: '', title: null, displayWidth: null, floatAlign: null };
	const patch = await modals.open<ImageEditPatch>(ImageEditDialog, { initial: imageFormStateFromPatch(blank) }, { closeOnBackdrop: true, closeOnEscape: true });
	const b = findBlockLocation(editor.document.blocks, blockId)?.block;
	if (!patch || !b || b.type !== 'paragraph') return false;
	const image = inlineImageNodeFromPatch({ type: 'image', children: [], href: null, title: null, displayWidth: null, floatAlign: null, sourceRange: syntheticInlineRange() } as Extract<InlineNode, { type: 'image' }>, patch);
	if (!image) return false;
	return editor.insertInlineImageAtBlock(blockId, image);
}

export type { ImageEditPatch, LinkEditPatch };
