// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { markdownCardContentBlocks, type MarkdownCardBlock } from './markdown-card-content.logic';

const totalText = (blocks: MarkdownCardBlock[]) =>
	blocks.reduce((n, b) => n + (b.type === 'list' ? b.items.join('').length : b.type === 'divider' ? 0 : b.text.length), 0);

describe('markdownCardContentBlocks', () => {
	it.each<[string, string, MarkdownCardBlock[]]>([
		['front matter is removed', '---\ntitle: x\ntags: [a]\n---\n# Note\nBody', [
			{ type: 'heading', level: 1, text: 'Note' },
			{ type: 'paragraph', text: 'Body' }
		]],
		['CR LF and closing hashes', '## Two ##\r\nline one\r\nline **two**\r\n', [
			{ type: 'heading', level: 2, text: 'Two' },
			{ type: 'paragraph', text: 'line one line two' }
		]],
		['ordered from 3, then a bullet list', '3. three\n4) four\n- bullet', [
			{ type: 'list', ordered: true, start: 3, items: ['three', 'four'] },
			{ type: 'list', ordered: false, start: 1, items: ['bullet'] }
		]],
		['fenced code is paragraph text, the fences are not', 'before\n```js\nconst a = 1;\n```\nafter', [
			{ type: 'paragraph', text: 'before' },
			{ type: 'paragraph', text: 'const a = 1;' },
			{ type: 'paragraph', text: 'after' }
		]],
		['three asterisks divide; a bold word is a paragraph', 'a\n***\n**word**\n_ _ _', [
			{ type: 'paragraph', text: 'a' },
			{ type: 'divider' },
			{ type: 'paragraph', text: 'word' },
			{ type: 'divider' }
		]],
		['quote markers go, links keep their text', '> quoted [link](http://x) ![img](a.png)', [
			{ type: 'paragraph', text: 'quoted link img' }
		]],
		['a paragraph line ends a list', '- item\ntext', [
			{ type: 'list', ordered: false, start: 1, items: ['item'] },
			{ type: 'paragraph', text: 'text' }
		]],
		['empty text has no blocks', '', []],
		['an empty heading adds nothing', '#   \nx', [{ type: 'paragraph', text: 'x' }]]
	])('%s', (_name, markdown, blocks) => {
		expect(markdownCardContentBlocks(markdown)).toEqual(blocks);
	});

	it('cuts a long paragraph with "…" so the texts total at most 900 characters', () => {
		const blocks = markdownCardContentBlocks(`# Heading\n\n${'word '.repeat(400)}\n\n## Dropped`);
		expect(blocks).toHaveLength(2);
		expect(blocks[1].type === 'paragraph' && blocks[1].text.endsWith('…')).toBe(true);
		expect(totalText(blocks)).toBeLessThanOrEqual(900);
	});

	it.each<[number, string, MarkdownCardBlock[]]>([
		[1, 'Hello\n\nmore', [{ type: 'paragraph', text: '…' }]],
		[0, '***\nHello', [{ type: 'divider' }]],
		[6, '- abc\n- defgh\n- ij', [{ type: 'list', ordered: false, start: 1, items: ['abc', 'de…'] }]],
		[-5, 'Hello', []]
	])('a budget of %i', (budget, markdown, blocks) => {
		expect(markdownCardContentBlocks(markdown, budget)).toEqual(blocks);
	});
});
