// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseMarkdownDocument } from '../reader/parse-document';
import { splitLinesWithOffsets } from '../model/lines';
import type { ReadContext } from '../reader/context';
import { paragraphBlockFromPlainTextPreservingMeta } from './paragraph/syntax';
import { isNestedQuoteChild, parseBlockquoteLineInfo } from './blockquote/syntax';
import { serializeCalloutData } from './callout/syntax';
import { serializeToggleData } from './toggle/syntax';
import { assembleColumnsBlock, scanColumnsAt } from './columns/syntax';
import { serializeEditorBlock } from '../writer/serialize';

const ctxOf = (source: string): ReadContext => ({ source, lines: splitLinesWithOffsets(source), fences: new Map(), fileName: null, structureWarnings: [] });

describe('the kinds’ reading and writing helpers', () => {
	it.each([
		['keeps the first-line indent', { startLineIndex: 3, lines: [], firstLineIndent: true }, 'a  \nb', { startLineIndex: 3, firstLineIndent: true, lines: [{ text: 'a', softBreakAfter: true }, { text: 'b', softBreakAfter: false }] }],
		['adds none to a plain paragraph', { startLineIndex: 1, lines: [] }, 'x', { startLineIndex: 1, lines: [{ text: 'x', softBreakAfter: false }] }],
		['starts at line 0 without data', undefined, 'y', { startLineIndex: 0, lines: [{ text: 'y', softBreakAfter: false }] }]
	])('paragraph data from plain text %s', (_name, prev, text, want) => {
		expect(paragraphBlockFromPlainTextPreservingMeta(text, prev)).toEqual(want);
	});

	it('gives a quote line its depth, content and offsets, and tells nested child quotes from continuations', () => {
		const src = 'x\n  > > deep\n';
		expect(parseBlockquoteLineInfo(ctxOf(src), 1)).toEqual({ depth: 2, content: 'deep', contentStart: 8, start: 2, end: 13, index: 1 });
		const doc = parseMarkdownDocument('> top\n> same\n> > deeper\n', null);
		const q = doc.blocks[0];
		const kids = q.children ?? [];
		expect(kids.map((c) => isNestedQuoteChild(doc.source, q, c))).toEqual([false, true]);
	});

	it('writes callout and toggle data with their children as the block writers do', () => {
		const doc = parseMarkdownDocument('> [!NOTE] Title\n> one\n>\n> - a\n> - b\n\n+++- Fold\ninside\n\n++++ Inner\nx\n++++\n+++\n', null);
		const [callout, toggle] = doc.blocks;
		const write = (g: typeof doc.blocks) => g.map((b) => serializeEditorBlock(b, doc.source)).join('\n');
		expect(serializeCalloutData(callout.data, callout.children ?? [], write)).toBe(serializeEditorBlock(callout, doc.source));
		expect(serializeCalloutData({ ...callout.data, title: '' }, [], write)).toBe('> [!NOTE]');
		expect(serializeEditorBlock(toggle, doc.source)).toBe('+++- Fold\ninside\n\n++++ Inner\nx\n++++\n+++');
		expect(serializeToggleData({ title: '', startLineIndex: 0 }, [], write, 4)).toBe('++++ \n++++');
	});

	it('assembles scanned lanes with their shares, and refuses nested columns', () => {
		const src = '<columns>\n\t<column width="1">\n\tleft\n\t</column>\n\t<column width="3">\n\tright\n\t</column>\n</columns>\n';
		const ctx = ctxOf(src);
		const read = (t: string) => parseMarkdownDocument(t, null);
		const r = assembleColumnsBlock(ctx, scanColumnsAt(ctx, 0)!, read)!;
		expect(r.block.children?.map((c) => c.data.widthRatio)).toEqual([0.25, 0.75]);
		expect(r.block.children?.[1].children?.[0].sourceRange.start).toBe(src.indexOf('right'));
		expect(r.next).toBe(8);
		const nested = '<columns>\n\t<column>\n\t<columns>\n\t</column>\n\t<column>\n\tb\n\t</column>\n</columns>\n';
		const nctx = ctxOf(nested);
		expect(assembleColumnsBlock(nctx, scanColumnsAt(nctx, 0)!, read)).toBe(null);
	});
});
