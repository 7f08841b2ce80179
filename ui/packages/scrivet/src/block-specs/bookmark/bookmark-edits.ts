// Pasted addresses as links or bookmarks, and filling them in from a link preview.
import type { EditorBlock, InlineNode } from '../../model/types';
import { syntheticInlineRange } from '../../model/types';
import { inlineIconToken } from '../../inline-specs/icons';
import type { BookmarkBlockData } from './syntax';

export interface LinkPreviewPayload {
	title?: string | null;
	description?: string | null;
	image?: string | null;
	favicon?: string | null;
}

function httpUrl(text: string): URL | null {
	try {
		const u = new URL(text);
		return u.protocol === 'http:' || u.protocol === 'https:' ? u : null;
	} catch {
		return null;
	}
}

/** A pasted text that is one http or https address, trimmed; else null. */
export function parseBareUrlPaste(text: string): string | null {
	const t = text.trim();
	if (t === '' || /\s/.test(t) || !/^https?:\/\//i.test(t)) return null;
	return httpUrl(t) ? t : null;
}

export function hostLabelFromUrl(url: string): string | null {
	return httpUrl(url)?.hostname || null;
}

function escapeLabel(s: string): string {
	return s.replace(/\\/g, '\\\\').replace(/[[\]]/g, (c) => '\\' + c);
}

function escapeAddress(s: string): string {
	return s.replace(/[\\()]/g, (c) => '\\' + c);
}

export function buildPasteAsLinkStubMarkdown(url: string): string {
	return `[${escapeLabel(url)}](${escapeAddress(url)})`;
}

export function buildPasteAsLinkMarkdown(url: string, payload: LinkPreviewPayload): string {
	const title = payload.title?.trim() || hostLabelFromUrl(url) || url;
	const icon = payload.favicon?.trim() ? inlineIconToken({ prefix: '', name: '', href: payload.favicon.trim() }) + ' ' : '';
	return `[${icon}${escapeLabel(title)}](${escapeAddress(url)})`;
}

export function buildBookmarkStubData(url: string): BookmarkBlockData {
	return { url, title: null, description: null, image: null, favicon: null };
}

const blank = (v: string | null | undefined) => !v || v.trim() === '';

export function buildBookmarkDataFromPayload(url: string, payload: LinkPreviewPayload): BookmarkBlockData {
	return mergeBookmarkPayload(buildBookmarkStubData(url), payload);
}

/** Each payload field that is not blank replaces the stored one; the others stay. */
export function mergeBookmarkPayload(data: BookmarkBlockData, payload: LinkPreviewPayload): BookmarkBlockData {
	const out = { ...data };
	for (const k of ['title', 'description', 'image', 'favicon'] as const) if (!blank(payload[k])) out[k] = payload[k]!.trim();
	return out;
}

export function isBookmarkStub(d: BookmarkBlockData): boolean {
	return blank(d.title) && blank(d.description) && blank(d.image) && blank(d.favicon);
}

export function isPasteAsLinkStubLabel(label: string, url: string): boolean {
	return label === url || label === hostLabelFromUrl(url);
}

function plain(nodes: InlineNode[]): string {
	return nodes.map((n) => ('text' in n ? n.text : 'children' in n ? plain(n.children) : '')).join('');
}

function core(nodes: InlineNode[] | undefined): InlineNode[] {
	const list = [...(nodes ?? [])];
	while (list.length && list[0].type === 'text' && list[0].text.trim() === '') list.shift();
	while (list.length && list[list.length - 1].type === 'text' && (list[list.length - 1] as { text: string }).text.trim() === '') list.pop();
	return list;
}

/** Whether the paragraph still holds nothing but the pasted link to the address. */
export function isParagraphPasteAsLinkStub(block: EditorBlock, url: string): boolean {
	if (block.type !== 'paragraph') return false;
	const c = core(block.inlines);
	if (c.length !== 1) return false;
	const n = c[0];
	if (n.type === 'autolink') return n.href === url;
	return n.type === 'link' && n.href === url && isPasteAsLinkStubLabel(plain(n.children), url);
}

export function extractBookmarkTurnIntoFromParagraph(block: EditorBlock): BookmarkBlockData | null {
	if (block.type !== 'paragraph') return null;
	const c = core(block.inlines);
	if (c.length !== 1) return null;
	const n = c[0];
	if (n.type === 'autolink') return httpUrl(n.href) ? buildBookmarkStubData(n.href) : null;
	if (n.type !== 'link' || !n.href || !httpUrl(n.href)) return null;
	const label = core(n.children);
	let favicon: string | null = null;
	const first = label[0];
	if (first?.type === 'icon' && first.href !== undefined) {
		favicon = first.href;
		label.shift();
	}
	const title = plain(label).trim();
	return { url: n.href, title: title || null, description: null, image: null, favicon };
}

/** A bookmark with the paragraph's id and range, or the message why the paragraph cannot become one. */
export function bookmarkReplacementFromParagraph(block: EditorBlock): EditorBlock | string {
	if (block.type !== 'paragraph') return 'Block is not a paragraph.';
	const data = extractBookmarkTurnIntoFromParagraph(block);
	if (!data) return 'Paragraph is not a single link.';
	return { type: 'bookmark', id: block.id, sourceRange: { ...block.sourceRange }, data };
}

export function paragraphMarkdownFromBookmark(d: BookmarkBlockData): string {
	return buildPasteAsLinkMarkdown(d.url, { title: d.title, favicon: d.favicon });
}

export function paragraphReplacementFromBookmark(block: EditorBlock, readInlines: (md: string) => InlineNode[]): EditorBlock | string {
	if (block.type !== 'bookmark') return 'Block is not a bookmark.';
	const md = paragraphMarkdownFromBookmark(block.data);
	const inlines = readInlines(md);
	return {
		type: 'paragraph',
		id: block.id,
		sourceRange: { ...block.sourceRange },
		data: { startLineIndex: block.sourceRange.startLine, lines: [{ text: md, softBreakAfter: false }] },
		inlines: inlines.map((x) => ({ ...x, sourceRange: syntheticInlineRange() }))
	};
}

export const convertParagraphToBookmark = bookmarkReplacementFromParagraph;
export const convertBookmarkToParagraph = paragraphReplacementFromBookmark;
