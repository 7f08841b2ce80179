import { syntheticInlineRange, type InlineNode } from '../model/types';
import { inlineIconToken } from '../inline-specs/icons';
import { serializeImageLayoutSuffix } from '../inline-specs/image-layout';
import { normalizeLinkLabel } from '../inline-specs/link-definitions';
import { heldMarkup, textWithoutEmptyMarks } from '../model/inline/typed-markup';
import { literalInlineTags } from '../model/html-policy';
import { htmlBlockStart } from '../block-specs/html-block/syntax';
import { parseBookmarkLine } from '../block-specs/bookmark/syntax';

/**
 * A code span that reads back as the same text: its backtick run is one that the text does not
 * hold, and a text that starts or ends with a backtick or is framed by spaces gets a space inside.
 */
function codeSpan(text: string): string {
	const runs = new Set((text.match(/`+/g) ?? []).map((r) => r.length));
	let n = 1;
	while (runs.has(n)) n++;
	const fence = '`'.repeat(n);
	const pad = text.startsWith('`') || text.endsWith('`') || (/^[ \t\r\n]/.test(text) && /[ \t\r\n]$/.test(text) && text.trim() !== '');
	return pad ? `${fence} ${text} ${fence}` : fence + text + fence;
}

function titlePart(title: string | null): string {
	if (!title) return '';
	return ` "${title.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

/** An address with a space or parenthesis keeps its angle brackets, so it reads back as one address. */
function destination(href: string): string {
	return /[\s()<>]/.test(href) && !/[<>\n]/.test(href) ? `<${href}>` : href;
}

/**
 * Emphasis written with "*" right beside another "*" would merge with it when read again
 * (`_a_*b*` must not become `*a**b*`, nor `_*b*_` the strong `**b**`); such a span is written with "_" where "_" can open.
 */
function emphasisDelimiter(prev: string, next: string, inner: string, wrapsEmphasis: boolean): string {
	const nearStar = prev.endsWith('*') || next.startsWith('*') || wrapsEmphasis;
	if (!nearStar) return '*';
	const before = prev.slice(-1);
	const after = next.slice(0, 1);
	const word = /[\p{L}\p{N}]/u;
	if ((before !== '' && word.test(before)) || (after !== '' && word.test(after)) || inner.startsWith('_') || inner.endsWith('_')) return '*';
	return '_';
}

export function serializeInlineNodes(nodes: InlineNode[]): string {
	return serializeInlineParts(nodes).join('');
}

/** Each node's text as `serializeInlineNodes` writes it beside its neighbours. */
function serializeInlineParts(nodes: InlineNode[]): string[] {
	const parts = nodes.map((n) => serializeInlineNode(n));
	let s = '';
	nodes.forEach((n, i) => {
		const typed = heldMarkup(n, serializeInlineNodes);
		if (typed) {
			// Written as typed: the delimiters read back as this mark (checked by `heldMarkup`).
			parts[i] = typed.open + (n.type === 'code' ? n.text : serializeInlineNodes((n as { children: InlineNode[] }).children)) + typed.close;
		} else if (n.type === 'emphasis' || n.type === 'strong') {
			const inner = serializeInlineNodes(n.children);
			const wraps = n.type === 'emphasis' && n.children.length === 1 && n.children[0].type === 'emphasis';
			const d = emphasisDelimiter(s, parts[i + 1] ?? '', inner, wraps);
			const mark = n.type === 'strong' ? d + d : d;
			parts[i] = mark + inner + mark;
		}
		s += parts[i];
	});
	return parts;
}

function serializeInlineNode(n: InlineNode): string {
	let s = '';
	{
		switch (n.type) {
			case 'text': s += textWithoutEmptyMarks(n.text); break;
			case 'htmlTag':
			case 'charRef': s += n.text; break;
			case 'code': s += codeSpan(n.text); break;
			case 'emphasis': s += '*' + serializeInlineNodes(n.children) + '*'; break;
			case 'strong': s += '**' + serializeInlineNodes(n.children) + '**'; break;
			case 'strikethrough': s += '~~' + serializeInlineNodes(n.children) + '~~'; break;
			case 'highlight': s += '==' + (n.color ? n.color + ':' : '') + serializeInlineNodes(n.children) + '=='; break;
			case 'autolink': s += '<' + n.href + '>'; break;
			case 'wikiLink': s += n.label === n.target ? `[[${n.target}]]` : `[[${n.target}|${n.label}]]`; break;
			case 'mention': s += n.kind === 'page' ? `@[${n.name}]` : `@${n.name}`; break;
			case 'icon': s += inlineIconToken(n); break;
			case 'link': {
				const label = serializeInlineNodes(n.children);
				if (n.referenceLabel !== undefined) {
					s += n.referenceLabel === label || normalizeLinkLabel(n.referenceLabel) === normalizeLinkLabel(label)
						? `[${label}]`
						: `[${label}][${n.referenceLabel}]`;
				} else if (n.href) s += `[${label}](${destination(n.href)}${titlePart(n.title)})`;
				else s += label;
				break;
			}
			case 'image': {
				const alt = serializeInlineNodes(n.children);
				if (n.href) s += `![${alt}${serializeImageLayoutSuffix(n.displayWidth, n.floatAlign)}](${destination(n.href)}${titlePart(n.title)})`;
				else s += alt;
				break;
			}
		}
	}
	return s;
}

/**
 * Where a row's text is written: an item's body after its marker, a line of a quote, callout or toggle
 * (or under an item), or a paragraph of the note or of a column lane.
 */
export type RowPlace = 'listItem' | 'containerRow' | 'paragraph';
/** A row's first line in its place, or one of its later lines, after a line break of its own. */
type LinePlace = RowPlace | 'laterLine';

const HTML_BLOCK_TAG = 'address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem|nav|noframes|ol|optgroup|option|p|param|search|section|summary|table|tbody|td|tfoot|th|thead|title|tr|track|ul';
/** The starts of CommonMark's HTML blocks but the whole line of one tag (that reads as the same tag inline). */
const HTML_BLOCK_START = new RegExp(`^(?:<(?:script|pre|style|textarea)(?:[\\s>]|$)|<!--|<\\?|<![A-Za-z]|<!\\[CDATA\\[|</?(?:${HTML_BLOCK_TAG})(?:[\\s>]|/>|$))`, 'i');
const THEMATIC_BREAK = /^(?:(?:-[ \t]*){3,}|(?:\*[ \t]*){3,}|(?:_[ \t]*){3,})$/;
const ATX_HEADING = /^#{1,6}(?:[ \t]|$)/;
const FENCE = /^(?:`{3,}[^`]*|~{3,}.*)$/;
const LIST_MARKER = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const SETEXT_UNDERLINE = /^=+[ \t]*$/;

/** Columns of a line's leading blanks, a tab to the next stop of four. */
function indentColumns(blanks: string): number {
	let col = 0;
	for (const c of blanks) col = c === '\t' ? col + 4 - (col % 4) : col + 1;
	return col;
}

/** A line of one whole tag, that starts an HTML block where a paragraph could begin. */
const WHOLE_TAG_LINE = /^(?:<[A-Za-z][A-Za-z0-9-]*(?:\s+[a-zA-Z_:][a-zA-Z0-9_.:-]*(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?)*\s*\/?>|<\/[A-Za-z][A-Za-z0-9-]*\s*>)[ \t]*$/;

/**
 * Whether another reader starts an HTML block at a row's line that the editor shows as text. A line
 * of one whole tag starts none after a line break; a bookmark line is the editor's own block, and so
 * is a paragraph's line that the editor reads as an HTML block: the typed line makes that block (as a
 * typed heading does).
 */
function opensHtmlBlock(line: string, rest: string, place: LinePlace): boolean {
	if (!HTML_BLOCK_START.test(rest) && (place === 'laterLine' || !WHOLE_TAG_LINE.test(rest) || parseBookmarkLine(line) !== null)) return false;
	return place !== 'paragraph' || htmlBlockStart(line) === null;
}

/**
 * Where another Markdown reader would read a block of its own at the start of a row's line while the
 * editor reads it as the row's text: the place for a backslash, or -1. A fence on a row's first line is
 * text to the editor wherever the row is (Enter at its end opens the code block; another reader would
 * read code to the end of the note), and so is an HTML opener the editor draws as text (`htmlText`:
 * the line's first tag is drawn as its characters, unmatched or not allowed). A paragraph's first line
 * is read alike by both otherwise (a typed opener makes its block); an item's body is text whatever it
 * starts with; a container's first line may open a list or quote of the container (the editor reads
 * those there too), but no rule or heading; a later line, after a line break in the row, opens nothing
 * (CommonMark lets a rule, heading, fence, quote, list or HTML block break into a paragraph there, and
 * "===" or "---" would make it a heading).
 */
export function blockStartEscapeAt(line: string, place: LinePlace, htmlText = true): number {
	const at = /^[ \t]*/.exec(line)![0].length;
	const rest = line.slice(at);
	if (FENCE.test(rest)) return at;
	if (htmlText && opensHtmlBlock(line, rest, place)) return at;
	if (place === 'paragraph') return -1;
	if (THEMATIC_BREAK.test(rest.trimEnd()) || ATX_HEADING.test(rest)) return at;
	if (place === 'containerRow') return -1;
	if (place === 'laterLine' && SETEXT_UNDERLINE.test(rest)) return at;
	if (rest.startsWith('>')) return at;
	if (LIST_MARKER.test(rest)) return /^\d/.test(rest) ? at + /^\d+/.exec(rest)![0].length : at;
	return -1;
}

/**
 * What keeps a row's line its text: a backslash before its opener, or (an item's body indented four
 * columns, code for other readers) its first blank as a character reference; null when it needs none.
 */
function lineEscape(line: string, place: LinePlace, htmlText: boolean): { at: number; put: string; drop: number } | null {
	const blanks = /^[ \t]*/.exec(line)![0];
	const indented = indentColumns(blanks) >= 4;
	if (place === 'listItem' && indented) return { at: 0, put: line[0] === '\t' ? '&#9;' : '&#32;', drop: 1 };
	// A later line indented four columns goes on the paragraph's text.
	if (place === 'laterLine' && indented) return null;
	const at = blockStartEscapeAt(line, place, htmlText);
	return at < 0 ? null : { at, put: '\\', drop: 0 };
}

/** Marks a line break may fall in: each is written line by line, as the editor reads no mark over a break. */
type SplitMark = Extract<InlineNode, { type: 'emphasis' | 'strong' | 'strikethrough' | 'highlight' | 'link' }>;
const SPLIT_MARKS = new Set<InlineNode['type']>(['emphasis', 'strong', 'strikethrough', 'highlight', 'link']);

const blank = (text: string): InlineNode => ({ type: 'text', text, sourceRange: syntheticInlineRange() });

/** The blanks at a line's start (`end` false) or end, taken out of its first or last text node. */
function peelBlanks(line: InlineNode[], end: boolean): { line: InlineNode[]; blanks: string } {
	const k = end ? line.length - 1 : 0;
	const n = line[k];
	if (!n || n.type !== 'text') return { line, blanks: '' };
	const m = (end ? /[ \t]*$/ : /^[ \t]*/).exec(n.text)![0];
	if (m === '') return { line, blanks: '' };
	const kept = end ? n.text.slice(0, n.text.length - m.length) : n.text.slice(m.length);
	const rest = kept === '' ? line.filter((_, x) => x !== k) : line.map((c, x) => (x === k ? { ...n, text: kept } : c));
	return { line: rest, blanks: m };
}

/**
 * The nodes cut into their lines at each line break of their text: a mark or code over a break
 * becomes one per line, the break's blanks (and a later line's leading ones) outside it.
 */
function nodeLines(nodes: InlineNode[]): InlineNode[][] {
	const lines: InlineNode[][] = [[]];
	const put = (more: InlineNode[][]) => {
		lines[lines.length - 1].push(...more[0]);
		lines.push(...more.slice(1));
	};
	for (const n of nodes) {
		if (n.type === 'text' && n.text.includes('\n')) put(n.text.split('\n').map((t) => (t === '' ? [] : [{ ...n, text: t }])));
		else if (n.type === 'code' && n.text.includes('\n')) put(n.text.split('\n').map((t) => wrapLine([{ ...n, text: t }], (c) => c[0], true)));
		else if (SPLIT_MARKS.has(n.type) && serializeInlineNodes((n as SplitMark).children).includes('\n')) {
			const mark = n as SplitMark;
			put(nodeLines(mark.children).map((line) => wrapLine(line, (c) => ({ ...mark, children: c }) as InlineNode, false)));
		} else put([[n]]);
	}
	return lines;
}

/** One line of a mark's content in its own copy of the mark, the blanks at its ends outside it; nothing for an empty line. */
function wrapLine(content: InlineNode[], wrap: (c: InlineNode[]) => InlineNode, code: boolean): InlineNode[] {
	if (code) {
		const c = content[0] as Extract<InlineNode, { type: 'code' }>;
		const [lead, body, trail] = /^([ \t]*)([\s\S]*?)([ \t]*)$/.exec(c.text)!.slice(1);
		return [...(lead ? [blank(lead)] : []), ...(body ? [wrap([{ ...c, text: body }])] : []), ...(trail ? [blank(trail)] : [])];
	}
	const head = peelBlanks(content, false);
	const tail = peelBlanks(head.line, true);
	return [...(head.blanks ? [blank(head.blanks)] : []), ...(tail.line.length ? [wrap(tail.line)] : []), ...(tail.blanks ? [blank(tail.blanks)] : [])];
}

/** Kinds whose written text opens with a character a backslash keeps as text. */
const ESCAPABLE_START = new Set<InlineNode['type']>(['htmlTag', 'emphasis', 'strong', 'strikethrough', 'highlight']);

/**
 * A row's text written from its nodes, with a backslash wherever one of its lines would open another
 * block: its first line as its place reads it, and every line after a line break in its text. A line
 * is escaped in its text, or before a tag or mark that opens it; a mark over a line break is written
 * line by line, so that no line starts inside one.
 */
export function serializeRowInlineNodes(nodes: InlineNode[], place: RowPlace): string {
	const lines = nodeLines(nodes);
	const flat: InlineNode[] = lines.flatMap((l, k) => (k === 0 ? l : [blank('\n'), ...l]));
	const literal = flat.some((n) => n.type === 'htmlTag') ? literalInlineTags(flat) : new Set<InlineNode>();
	const parts = serializeInlineParts(flat);
	const starts = [0];
	for (let i = 0, at = 0; i < flat.length; at += parts[i].length, i++) if (flat[i].type === 'text' && parts[i] === '\n') starts.push(at + 1);
	const full = parts.join('');
	// Backslashes (or a character reference for a blank) at their places, the last first.
	const escapes: { q: number; put: string; drop: number }[] = [];
	starts.forEach((p, k) => {
		const end = full.indexOf('\n', p);
		const line = full.slice(p, end < 0 ? full.length : end);
		const lead = p + /^[ \t]*/.exec(line)![0].length;
		const opener = nodeAt(flat, parts, lead);
		const htmlText = !opener || opener.node.type !== 'htmlTag' || literal.has(opener.node);
		const e = lineEscape(line, k === 0 ? place : 'laterLine', htmlText);
		if (!e) return;
		const q = p + e.at;
		// The escape goes in the text holding that character, or before the tag or mark it opens.
		const at = nodeAt(flat, parts, q);
		if (!at || (at.node.type !== 'text' && !(q === at.start && ESCAPABLE_START.has(at.node.type)))) return;
		escapes.push({ q, put: e.put, drop: e.drop });
	});
	return escapes.reduceRight((out, e) => out.slice(0, e.q) + e.put + out.slice(e.q + e.drop), full);
}

/** The node whose written text holds the character at `q`, and where its text starts. */
function nodeAt(nodes: InlineNode[], parts: string[], q: number): { node: InlineNode; start: number } | null {
	let start = 0;
	for (let i = 0; i < nodes.length; start += parts[i].length, i++) if (q < start + parts[i].length) return { node: nodes[i], start };
	return null;
}
