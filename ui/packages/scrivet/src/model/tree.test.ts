// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { splitLinesWithOffsets, afterLineTerminator, sourceLineAndCharacterCount } from './lines';
import { normalizeEmptySource, isEmptyParagraphMarkerLine, isBlankSeparatorLine } from './empty';
import {
	blockTreeDepth,
	findBlockLocation,
	walkBlocks,
	findEditorBlockIdAtSourceOffset,
	normalizeListOrdinalsForest,
	blockAtPath,
	listRegionBounds,
	sourceRangeForBlockSpan,
	deepCloneBlock,
	siblingIndexOffset
} from './tree';
import { canNestUnder, containerKindFor } from './nesting';
import { stableBlockId } from './ids';
import { parseMarkdownDocument } from '../reader/parse-document';
import { MarkdownEditor } from '../editor/markdown-editor.svelte';
import type { EditorBlock } from './types';

describe('lines', () => {
	it('splits on CR LF, CR and LF with a final line', () => {
		const lines = splitLinesWithOffsets('a\r\nb\rc\n');
		expect(lines.map((l) => [l.line, l.start])).toEqual([['a', 0], ['b', 3], ['c', 5], ['', 7]]);
		expect(afterLineTerminator('a\r\nb\rc\n', lines[0])).toBe(3);
		expect(splitLinesWithOffsets('')).toEqual([{ line: '', start: 0, end: 0 }]);
		for (const t of ['', 'a\r\nb\rc\n', '\r\r\n\n', 'x']) {
			expect(sourceLineAndCharacterCount(t)).toEqual({ lineCount: splitLinesWithOffsets(t).length, characterCount: t.length });
		}
	});
});

describe('empty documents', () => {
	it.each([
		['', ' '],
		['\n\n\t\n', ' '],
		[' ', ' '],
		['\t ', '\t '],
		['x', 'x'],
		['\n \n', '\n \n']
	])('normalizes %j to %j', (src, out) => expect(normalizeEmptySource(src)).toBe(out));

	it('tells markers from separators', () => {
		expect(isEmptyParagraphMarkerLine(' ')).toBe(true);
		expect(isEmptyParagraphMarkerLine('\t ')).toBe(true);
		expect(isBlankSeparatorLine('\t')).toBe(true);
		expect(isBlankSeparatorLine('  ')).toBe(true);
		expect(isBlankSeparatorLine(' ')).toBe(false);
	});
});

describe('tree utilities', () => {
	const doc = parseMarkdownDocument('- a\n    - b\n        - c\n\n<columns>\n\t<column>\n\tp\n\t</column>\n\t<column>\n\tq\n\t</column>\n</columns>\n');

	it('gives the depth a person sees', () => {
		const c = doc.blocks[0].children![0].children![0];
		expect(blockTreeDepth(doc.blocks, c.id)).toBe(3);
		const p = doc.blocks[1].children![0].children![0];
		expect(p.type).toBe('paragraph');
		expect(blockTreeDepth(doc.blocks, p.id)).toBe(1);
		expect(blockTreeDepth(doc.blocks, 'missing')).toBe(0);
	});

	it('finds every block where a walk of the tree finds it, through the edits that carry the index', () => {
		const editor = new MarkdownEditor();
		editor.setSource('# T\n\nfirst\n\n- a\n    - b\n\n> [!note] C\n> inside\n\n<columns>\n\t<column>\n\tp\n\t</column>\n\t<column>\n\tq\n\t</column>\n</columns>\n\nlast\n');
		const walked = (blocks: EditorBlock[], id: string) => findBlockLocation(blocks.slice(), id)?.path ?? null;
		const check = () => {
			const blocks = editor.document.blocks;
			const ids: string[] = [];
			walkBlocks(blocks, (b) => ids.push(b.id));
			// Asked twice: the second question is answered by the index.
			for (let k = 0; k < 2; k++) expect(ids.map((id) => findBlockLocation(blocks, id)?.path ?? null)).toEqual(ids.map((id) => walked(blocks, id)));
			expect(findBlockLocation(blocks, 'missing')).toBeNull();
		};
		check();
		const first = editor.document.blocks[1];
		for (const text of ['first typed', 'first typed more']) {
			editor.commitInlineDraftAtBlock(first.id, [{ type: 'text', text, sourceRange: { start: -1, end: -1, startLine: -1, endLine: -1, synthetic: true } }], text.length);
			check();
		}
		expect(editor.enterAt({ blockId: first.id, plainOffset: 5, plainText: 'first typed more' })).toBe(true);
		check();
		editor.setSource(editor.source.replace('- a\n', '- a\n- new\n'), { resetHistory: false });
		check();
		// A tree changed in place after its index was made is still searched right.
		const blocks = editor.document.blocks;
		const moved = blocks.splice(0, 1)[0];
		blocks.push(moved);
		expect(findBlockLocation(blocks, moved.id)?.path).toEqual([blocks.length - 1]);
	});

	it('finds the later block at a shared boundary, and a child over its parent', () => {
		const d = parseMarkdownDocument('# a\nb\n');
		expect(findEditorBlockIdAtSourceOffset(d.blocks, d.blocks[0].sourceRange.end)).toBe(d.blocks[1].id);
		const nested = doc.blocks[0].children![0];
		expect(findEditorBlockIdAtSourceOffset(doc.blocks, nested.sourceRange.start + 1)).toBe(nested.id);
	});

	it('renumbers ordered runs per parent, skipping bullets', () => {
		const d = parseMarkdownDocument('3. a\n- x\n7. b\n9. c\n    5. n\n    6. m\n');
		normalizeListOrdinalsForest(d.blocks);
		expect(d.blocks.map((b) => b.data.ordinalValue)).toEqual([1, undefined, 2, 3]);
		expect(d.blocks[3].children!.map((b) => b.data.ordinalValue)).toEqual([1, 2]);
	});

	it('answers paths, regions, spans and sibling offsets', () => {
		expect(blockAtPath(doc.blocks, [0, 0, 0])?.data.indentColumns).toBe(8);
		expect(blockAtPath(doc.blocks, [])).toBeNull();
		expect(blockAtPath(doc.blocks, [5])).toBeNull();
		expect(listRegionBounds(doc.blocks, 0)).toEqual({ start: 0, end: 1 });
		expect(listRegionBounds(doc.blocks, 1)).toEqual({ start: 1, end: 1 });
		expect(sourceRangeForBlockSpan(doc.blocks, 0, 2)).toEqual({ start: 0, end: doc.blocks[1].sourceRange.end });
		const lanes = doc.blocks[1].children!;
		expect(siblingIndexOffset(doc.blocks, lanes[0].id, lanes[1].id)).toBe(1);
		expect(siblingIndexOffset(doc.blocks, lanes[0].id, doc.blocks[0].id)).toBeNull();
	});

	it('clones data one level deep and children fully', () => {
		const b = doc.blocks[0];
		const c = deepCloneBlock(b);
		expect(c).toEqual(b);
		expect(c.data).not.toBe(b.data);
		expect(c.children![0]).not.toBe(b.children![0]);
	});

	it('builds positional ids and answers nesting and container lookups', () => {
		expect(stableBlockId('paragraph', { start: 3, end: 9, startLine: 0, endLine: 0 })).toBe('paragraph:3:9');
		expect(stableBlockId('toc', { start: -1, end: -1, startLine: 2, endLine: 4, synthetic: true })).toBe('toc:syn:2:4');
		expect(canNestUnder(null, 'htmlBlock')).toBe(false);
		expect(canNestUnder('column', 'htmlBlock')).toBe(true);
		expect(canNestUnder('column', 'columns')).toBe(false);
		expect(canNestUnder('heading', 'paragraph')).toBe(false);
		expect(containerKindFor('toggle')?.titleEnter).toBe('insertChild');
		expect(containerKindFor('blockquote')?.titleEnter).toBe('softNewline');
		expect(containerKindFor('paragraph')).toBeUndefined();
		expect(containerKindFor('constructor')).toBeUndefined();
	});
});
