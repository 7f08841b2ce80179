// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseMarkdownDocument } from '../../reader/parse-document';
import { applyInlineSecondPass } from '../../inline/second-pass';
import { inlineNodesToPlainText } from '../../inline/plain';
import { serializeEditorBlock } from '../../writer/serialize';
import { getBlockSpec } from '../../block-syntax-registry';
import { mergeParagraphBlockData, type ParagraphBlockData } from './syntax';

const read = (s: string) => applyInlineSecondPass(parseMarkdownDocument(s, null));

describe('mergeParagraphBlockData', () => {
	it.each<[string, string, string, string]>([
		['two one-line paragraphs', 'one', 'two', 'one  \ntwo'],
		['a soft-broken paragraph and a plain one', 'a  \nb', 'c', 'a  \nb  \nc'],
		['an indented paragraph keeps its indent', '\tfirst', 'second', '\tfirst  \nsecond']
	])('joins %s into one block that reads back as one', (_name, left, right, written) => {
		const [a, b] = [read(left).blocks[0], read(right).blocks[0]];
		const before = JSON.stringify(a.data);
		const data = mergeParagraphBlockData(a.data as ParagraphBlockData, b.data as ParagraphBlockData);
		expect(JSON.stringify(a.data)).toBe(before);
		const md = serializeEditorBlock({ ...a, inlines: undefined, data });
		expect(md).toBe(written);
		const again = read(md + '\n').blocks;
		expect(again.length).toBe(1);
		expect(again[0].type).toBe('paragraph');
	});
});

describe('the inline passes of paragraphs, headings and tables', () => {
	it('reads paragraph and heading bodies in place and table cells as texts of their own', () => {
		const note = '[ref]: https://ref.test\n\n\tSee [ref] and *this*\n\n## A [ref] title ##\n\n| [ref] | **b** |\n| --- | --- |\n';
		const [, p, h, t] = read(note).blocks;
		expect(p.inlines?.map((n) => n.type)).toEqual(['text', 'link', 'text', 'emphasis']);
		expect(p.inlines?.[0].sourceRange.start).toBe(note.indexOf('See'));
		expect(h.inlines?.map((n) => n.type)).toEqual(['text', 'link', 'text']);
		expect(inlineNodesToPlainText(h.inlines!)).toBe('A ref title');
		expect(t.data.headerInlines.map((c: { type: string }[]) => c.map((n) => n.type))).toEqual([['text'], ['strong']]);
		expect(['paragraph', 'heading', 'table'].every((k) => typeof getBlockSpec(k)?.applyInlineSecondPass === 'function')).toBe(true);
	});

	it('reads a paragraph inside a callout from its plain text', () => {
		const q = read('> [!note] T\n> body *x*\n').blocks[0];
		const inner = q.children?.find((c) => c.type === 'paragraph');
		expect(inner?.inlines?.map((n) => n.type)).toEqual(['text', 'emphasis']);
		expect(inner?.inlines?.[0].sourceRange.synthetic).toBe(true);
	});
});
