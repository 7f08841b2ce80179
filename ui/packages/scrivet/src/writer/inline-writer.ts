import type { InlineNode } from '../model/types';
import { inlineIconToken } from '../inline-specs/icons';
import { serializeImageLayoutSuffix } from '../inline-specs/image-layout';
import { normalizeLinkLabel } from '../inline-specs/link-definitions';
import { heldMarkup } from '../model/inline/typed-markup';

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
	const parts = nodes.map((n) => serializeInlineNode(n));
	let s = '';
	nodes.forEach((n, i) => {
		const typed = heldMarkup(n, serializeInlineNodes);
		if (typed) {
			// Written as typed: the delimiters read back as this mark (checked by `heldMarkup`).
			parts[i] = typed.open + (n.type === 'code' ? n.text : serializeInlineNodes((n as { children: InlineNode[] }).children)) + typed.close;
			s += parts[i];
		} else if (n.type === 'emphasis' || n.type === 'strong') {
			const inner = serializeInlineNodes(n.children);
			const wraps = n.type === 'emphasis' && n.children.length === 1 && n.children[0].type === 'emphasis';
			const d = emphasisDelimiter(s, parts[i + 1] ?? '', inner, wraps);
			const mark = n.type === 'strong' ? d + d : d;
			s += mark + inner + mark;
			parts[i] = mark + inner + mark;
		} else s += parts[i];
	});
	return s;
}

function serializeInlineNode(n: InlineNode): string {
	let s = '';
	{
		switch (n.type) {
			case 'text': s += n.text; break;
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

/**
 * Where another Markdown reader would read a block of its own at the start of a row's line while the
 * editor reads it as the row's text: the place for a backslash, or -1. A fence on a row's first line is
 * text to the editor wherever the row is (Enter at its end opens the code block; another reader would
 * read code to the end of the note). A paragraph's first line is read alike by both otherwise (a typed
 * opener makes its block); an item's body is text whatever it starts with; a container's first line may
 * open a list or quote of the container (the editor reads those there too), but no rule, heading or
 * HTML block; a later line, after a line break in the row, opens nothing (CommonMark lets a rule,
 * heading, fence, quote, list or HTML block break into a paragraph there, and "===" or "---" would
 * make it a heading).
 */
export function blockStartEscapeAt(line: string, place: LinePlace): number {
	const at = /^[ \t]*/.exec(line)![0].length;
	const rest = line.slice(at);
	if (FENCE.test(rest)) return at;
	if (place === 'paragraph') return -1;
	if (THEMATIC_BREAK.test(rest.trimEnd()) || ATX_HEADING.test(rest) || HTML_BLOCK_START.test(rest)) return at;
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
function lineEscape(line: string, place: LinePlace): { at: number; put: string; drop: number } | null {
	const blanks = /^[ \t]*/.exec(line)![0];
	const indented = indentColumns(blanks) >= 4;
	if (place === 'listItem' && indented) return { at: 0, put: line[0] === '\t' ? '&#9;' : '&#32;', drop: 1 };
	// A later line indented four columns goes on the paragraph's text.
	if (place === 'laterLine' && indented) return null;
	const at = blockStartEscapeAt(line, place);
	return at < 0 ? null : { at, put: '\\', drop: 0 };
}

/**
 * A row's text written from its nodes, with a backslash wherever one of its lines would open another
 * block: its first line as its place reads it, and every line after a line break in its text. Only
 * characters of text are escaped: a tag or mark at a line's start stays what it is.
 */
export function serializeRowInlineNodes(nodes: InlineNode[], place: RowPlace): string {
	let out = nodes;
	nodes.forEach((n, i) => {
		if (n.type !== 'text') return;
		const lines = n.text.split('\n');
		const rest = () => serializeInlineNodes(nodes.slice(i + 1)).split('\n')[0];
		const text = lines
			.map((l, k) => {
				if (k === 0 && i > 0) return l;
				// The last line goes on in the nodes after this one.
				const e = lineEscape(k === lines.length - 1 ? l + rest() : l, k === 0 ? place : 'laterLine');
				return e && e.at < l.length ? l.slice(0, e.at) + e.put + l.slice(e.at + e.drop) : l;
			})
			.join('\n');
		if (text === n.text) return;
		if (out === nodes) out = [...nodes];
		out[i] = { ...n, text };
	});
	return serializeInlineNodes(out);
}
