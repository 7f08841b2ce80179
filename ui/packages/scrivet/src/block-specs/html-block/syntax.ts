import type { EditorBlock } from '../../model/types';
import { isBlankSeparatorLine } from '../../model/empty';
import { lineSpanRange, makeBlock, type ReadContext } from '../../reader/context';

const BLOCK_TAGS = new Set([
	'address', 'article', 'aside', 'blockquote', 'details', 'summary', 'div', 'dl', 'dd', 'dt', 'figure', 'figcaption',
	'footer', 'header', 'hr', 'main', 'nav', 'ol', 'ul', 'li', 'p', 'pre', 'section', 'table', 'thead', 'tbody', 'tfoot',
	'tr', 'td', 'th', 'caption', 'colgroup', 'col', 'picture', 'video', 'audio', 'canvas'
]);

type HtmlStart = { kind: 'comment' } | { kind: 'raw'; tag: string } | { kind: 'tag' };

export function htmlBlockStart(line: string): HtmlStart | null {
	if (/^ {0,3}<!--/.test(line)) return { kind: 'comment' };
	const raw = /^ {0,3}<(script|style|pre)(?=[\s>/]|$)/i.exec(line);
	if (raw) return { kind: 'raw', tag: raw[1].toLowerCase() };
	const tag = /^ {0,3}<\/?([a-zA-Z][a-zA-Z0-9-]*)(?=[\s>/]|$)/.exec(line);
	if (tag && BLOCK_TAGS.has(tag[1].toLowerCase())) return { kind: 'tag' };
	return null;
}

/** The last line of the HTML block starting at i. */
export function htmlBlockEnd(ctx: ReadContext, i: number, start: HtmlStart): number {
	const n = ctx.lines.length;
	if (start.kind === 'tag') {
		let k = i;
		while (k + 1 < n && !isBlankSeparatorLine(ctx.lines[k + 1].line)) k++;
		return k;
	}
	const marker = start.kind === 'comment' ? /-->/ : new RegExp(`</${start.tag}\\s*>`, 'i');
	for (let k = i; k < n; k++) {
		if (k > i && isBlankSeparatorLine(ctx.lines[k].line)) return k - 1;
		if (marker.test(ctx.lines[k].line)) return k;
	}
	return n - 1;
}

export function tryParseHtmlBlockAt(ctx: ReadContext, i: number): { block: EditorBlock; next: number } | null {
	const start = htmlBlockStart(ctx.lines[i].line);
	if (!start) return null;
	const last = htmlBlockEnd(ctx, i, start);
	const range = lineSpanRange(ctx, i, last);
	const html = ctx.source.slice(range.start, range.end).replace(/[\r\n]+$/, '');
	return { block: makeBlock('htmlBlock', range, { kind: 'html', html, startLine: i }), next: last + 1 };
}

export function serializeHtmlBlock(block: EditorBlock): string {
	if (block.type !== 'htmlBlock') throw new Error('serializeHtmlBlock expects an htmlBlock block');
	return block.data.html;
}
