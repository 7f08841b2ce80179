// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { InlineNode } from '../types';
import { buildDetachedInlines } from '../../inline/build-inlines';
import { serializeInlineNodes } from '../../writer/serialize';
import {
	deleteCharBefore,
	deleteWordBefore,
	draftInlineMergeFingerprint,
	insertTextAtPlainOffset,
	mergeDraftInlineWithParser,
	splitInlineNodesAtPlainOffset,
	toggleWrapMarkSet,
	wrapInlineSelection,
	wrapMarksAtPlainOffset,
	type InlineWrapKind
} from './inline-edits';

const md = (nodes: InlineNode[] | null) => (nodes ? serializeInlineNodes(nodes) : null);
const read = (s: string) => buildDetachedInlines(s);

describe('inline edits', () => {
	it('splitting a bold word in the middle gives two bold words', () => {
		const { left, right } = splitInlineNodesAtPlainOffset(read('a **bold** b'), 4);
		expect([md(left), md(right)]).toEqual(['a **bo**', '**ld** b']);
	});

	it.each<[string, number, number, InlineWrapKind, string | null, string]>([
		['plain **bold** text', 6, 10, 'strong', null, 'plain bold text'],
		['a word here', 2, 6, 'emphasis', null, 'a *word* here'],
		['x ==red:hot== y', 2, 5, 'highlight', 'red', 'x hot y'],
		['x ==red:hot== y', 2, 5, 'highlight', 'blue', 'x ==blue:hot== y'],
		['see [the docs](https://x.test) now', 0, 12, 'code', null, '`see the docs` now'],
		['ab', 1, 1, 'strong', null, 'ab']
	])('wrapping %j [%i, %i) in %s (%s) gives %j', (src, a, b, kind, color, want) => {
		expect(md(wrapInlineSelection(read(src), a, b, kind, null, color))).toBe(want);
	});

	it('Backspace right after a wiki link deletes the whole link', () => {
		expect(md(deleteCharBefore(read('go [[Home|home]] now'), 7))).toBe('go  now');
		expect(deleteCharBefore(read('abc'), 0)).toBeNull();
	});

	it.each([
		['word  ', 6, ''],
		['keep word  ', 11, 'keep '],
		['a.b,', 4, 'a.b']
	])('deleting a word back in %j at %i leaves %j', (src, pos, want) => {
		expect(md(deleteWordBefore(read(src), pos))).toBe(want);
	});

	it('typing after a bold word stays bold; after toggling bold off it is plain', () => {
		const nodes = read('**bold**');
		expect(md(insertTextAtPlainOffset(nodes, 4, 'er'))).toBe('**bolder**');
		const marks = toggleWrapMarkSet(wrapMarksAtPlainOffset(nodes, 4), 'strong');
		expect(md(insertTextAtPlainOffset(nodes, 4, '!', { wrapMarks: marks }))).toBe('**bold**!');
	});

	it('typed asterisks around a word turn it bold; typing inside a link keeps the link', () => {
		const typed: InlineNode[] = [{ type: 'text', text: 'a **word** b', sourceRange: { start: -1, end: -1, startLine: -1, endLine: -1, synthetic: true } }];
		const merged = mergeDraftInlineWithParser(typed);
		expect(merged.map((n) => n.type)).toEqual(['text', 'strong', 'text']);
		const link = insertTextAtPlainOffset(read('[docs](https://x.test)'), 2, 'X');
		expect(md(mergeDraftInlineWithParser(link))).toBe('[doXcs](https://x.test)');
		expect(draftInlineMergeFingerprint(merged)).toBe('t:a |strong:word|t: b');
	});
});
