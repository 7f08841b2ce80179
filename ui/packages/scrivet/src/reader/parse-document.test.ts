import { describe, expect, it } from 'vitest';
import { parseMarkdownDocument } from './parse-document';
import { serializeMarkdownDocument } from '../writer/serialize';
import type { EditorBlock } from '../model/types';

const read = (s: string) => parseMarkdownDocument(s);
const kinds = (s: string) => read(s).blocks.map((b) => b.type);
const tree = (bs: EditorBlock[]): unknown => bs.map((b) => (b.children ? [b.type, tree(b.children)] : b.type));

describe('top-level kinds', () => {
	it.each<[string, string, string[]]>([
		['trailing terminator', 'a\n', ['paragraph']],
		['unclosed fence reads as text', '```\ncode\n', ['paragraph', 'paragraph']],
		['longer closer closes', '```\nx\n`````\n', ['codeFence']],
		['shorter closer does not', '````\nx\n```\n', ['paragraph', 'paragraph', 'paragraph']],
		['hashes and a space', '### \n', ['heading']],
		['seven hashes', '####### x\n', ['paragraph']],
		['hash glued to text', '#text\n', ['paragraph']],
		['front matter', '---\na: 1\n...\nx\n', ['frontmatter', 'paragraph']],
		['dashes without closer', '---\nx\n', ['horizontalRule', 'paragraph']],
		['no setext heading', 'Text\n---\n', ['paragraph', 'horizontalRule']],
		['list ends a paragraph', 'p\n- item\ntext\n', ['paragraph', 'listItem', 'paragraph']],
		['two lines are two paragraphs', 'a\nb\n', ['paragraph', 'paragraph']],
		['soft break joins', 'a  \nb\n', ['paragraph']],
		['div ends a paragraph', 'text\n<div>\nx\n\ny\n', ['paragraph', 'htmlBlock', 'paragraph']],
		['only blank lines', '\n\n\t\n', []],
		['toc in any case', '  ::TOC \n', ['toc']],
		['file embed', '![[notes/a.md|A]]\n', ['fileEmbed']],
		['embed with text after', '![[a]] text\n', ['paragraph']],
		['bookmark', '<bookmark url="https://a.example/" />\n', ['bookmark']],
		['bookmark without web address', '<bookmark url="ftp://a" />\n', ['paragraph']],
		['callout, not quote', '> [!tip] T\n> body\n', ['callout']],
		['two-cell header, three-cell delimiter', '| a | b |\n| --- | --- | --- |\n', ['paragraph', 'paragraph']],
		['two-dash delimiter', '| a |\n| -- |\n', ['paragraph', 'paragraph']],
		['one lane is no columns', '<columns>\n<column>\nx\n</column>\n</columns>\n', ['paragraph', 'paragraph', 'paragraph', 'paragraph', 'paragraph']],
		['columns opener with attribute', '<columns a="1">\n', ['paragraph']],
		['comment over lines', '<!-- a\nb -->\nc\n', ['htmlBlock', 'paragraph']]
	])('%s', (_name, src, expected) => expect(kinds(src)).toEqual(expected));
});

describe('kind data', () => {
	it('reads paragraphs with soft breaks and first-line indent', () => {
		const [p] = read('\tone  \ntwo\n').blocks;
		expect(p.data).toEqual({ startLineIndex: 0, firstLineIndent: true, lines: [{ text: 'one', softBreakAfter: true }, { text: 'two', softBreakAfter: false }] });
		expect(read('a \nb\n').blocks).toHaveLength(2);
	});

	it.each([
		['###### w', 6, 'w'],
		['  ## Title ##', 2, 'Title'],
		['# C#', 1, 'C#']
	])('heading %j', (src, level, text) => expect(read(src).blocks[0].data).toMatchObject({ level, text }));

	it('reads list items, tasks and continuations', () => {
		const d = read('* star\n- [ ] todo\n- [ ]x\n- [ab] other\n7. seven\n\t- tabbed\n  - two\n    cont\n     \n- end\n');
		expect(d.blocks.map((b) => [b.data.ordered, b.data.task ?? null])).toEqual([
			[false, null], [false, 'todo'], [false, null], [false, 'other'], [true, null], [false, null]
		]);
		expect(d.blocks[3].data.taskMarkerChar).toBe('ab');
		expect(d.blocks[4].data.ordinalValue).toBe(7);
		expect(tree(d.blocks[4].children!)).toEqual(['listItem', ['listItem', ['paragraph', 'paragraph']]]);
		expect(read('- a\n    \n').blocks[0].children).toBeUndefined();
	});

	it('cuts numbered and bullet runs at the same column into top-level items', () => {
		const d = read('1. a\n2. b\n- c\n');
		expect(d.blocks.map((b) => b.type)).toEqual(['listItem', 'listItem', 'listItem']);
		expect(d.blocks[2].data.ordered).toBe(false);
	});

	it('reads tables with fitted rows and kept escapes', () => {
		const [t] = read('| a | b \\| c |\n|:---|---:|\n| 1 | 2 | 3 |\n| 4 |\n').blocks;
		expect(t.data).toMatchObject({ headers: ['a', 'b \\| c'], aligns: ['left', 'right'], rows: [['1', '2'], ['4', '']] });
	});

	it('reads quotes: same-depth child, body paragraph, nested quote', () => {
		expect(tree(read('> a\n> b\n').blocks)).toEqual([['blockquote', ['blockquote']]]);
		expect(tree(read('> a\n>\n> b\n').blocks)).toEqual([['blockquote', ['blockquote']]]);
		expect(tree(read('> a\n> > n\n').blocks)).toEqual([['blockquote', ['blockquote']]]);
		const list = read('> a\n>\n> - x\n>     y\n').blocks[0];
		expect(tree(list.children!)).toEqual(['listItem', 'blockquote']);
		const code = read('> a\n>\n> ```\n> code\n> ```\n').blocks[0].children![0];
		expect(code.data.code).toBe('code');
	});

	it('keeps an unclosed fence line in a container body as text', () => {
		const c = read('> [!note]\n> ```\n> still here\n').blocks[0];
		expect(c.children!.map((b) => b.data.lines?.[0].text)).toEqual(['```', 'still here']);
	});

	it('reads callouts and toggles with their bodies', () => {
		const c = read('> [!NOTE] Hello\n> body\n> <bookmark url="https://x.example/" />\n').blocks[0];
		expect(c.data).toEqual({ type: 'NOTE', title: 'Hello', lineIndex: 0 });
		const t = read('+++- Title\n- a\n++++ inner\nx\n++++\n+++\n').blocks[0];
		expect(t.data).toEqual({ title: 'Title', startLineIndex: 0, collapsed: true });
		expect(tree(t.children!)).toEqual(['listItem', ['toggle', ['paragraph']]]);
	});

	it.each<[string, string, unknown]>([
		['a fence after a paragraph', '+++ More\none\n\n```\ncode\n```\n+++', ['paragraph', 'codeFence']],
		['a fence holding the closing line', '+++ T\n```js\n+++\n```\n+++', ['codeFence']],
		['a fence in a nested toggle', '+++ T\n++++ I\n```\n++++\n```\n++++\n+++', [['toggle', ['codeFence']]]],
		['a fence in a toggle in a callout', '> [!note] N\n> +++ T\n> ```\n> +++\n> ```\n> +++', ['codeFence']],
		['every body kind', '+++ T\np\n\n- a\n- b\n\n> q\n\n```\nc\n```\n\n> [!tip] C\n> x\n\n++++ I\ny\n++++\n+++', ['paragraph', 'listItem', 'listItem', 'blockquote', 'codeFence', ['callout', ['paragraph']], ['toggle', ['paragraph']]]]
	])('holds %s in its toggle and writes it back byte for byte', (_n, src, body) => {
		const doc = read(src);
		expect(doc.blocks).toHaveLength(1);
		const outer = doc.blocks[0].type === 'callout' ? doc.blocks[0].children! : doc.blocks;
		expect(outer.map((b) => b.type)).toEqual(['toggle']);
		expect(tree(outer[0].children!)).toEqual(body);
		expect(doc.parseWarnings).toEqual([]);
		expect(serializeMarkdownDocument(doc)).toBe(src);
	});

	it('reads column shares and projects lane bodies', () => {
		const [c] = read('<columns>\n\t<column width="1">\n\t# A\n\t</column>\n  <column width="3">\n  text\n  </column>\n</columns>\n').blocks;
		expect(c.children!.map((l) => l.data.widthRatio)).toEqual([0.25, 0.75]);
		expect(c.children![0].children![0].data).toMatchObject({ level: 1, text: 'A', lineIndex: 2 });
		expect(c.children![1].children![0].data.lines[0].text).toBe('text');
	});

	it('does not close a lane at a closer inside a fence', () => {
		const [c] = read('<columns>\n<column>\n```\n</column>\n```\n</column>\n<column>\nb\n</column>\n</columns>\n').blocks;
		expect(c.type).toBe('columns');
		expect(c.children![0].children![0].data.code).toBe('</column>');
	});

	it('reads front matter entries', () => {
		const [f] = read('---\ntitle: "A \\"q\\""\ncount: 3\nok: true\ntags: [a, b]\nempty:\n---\n').blocks;
		expect(f.data.entries.map((e: { key: string; valueType: string; editable: boolean; display: string }) => [e.key, e.valueType, e.editable, e.display])).toEqual([
			['title', 'string', true, 'A "q"'],
			['count', 'number', true, '3'],
			['ok', 'boolean', true, 'true'],
			['tags', 'string', false, '[a, b]'],
			['empty', 'string', true, '']
		]);
	});

	it('takes the contents from headings outside fences and front matter', () => {
		const [, toc] = read('---\n# not this\n---\n::toc\n```\n# nor this\n```\n## Yes\n').blocks;
		expect(toc.data.entries).toEqual([{ level: 2, text: 'Yes' }]);
	});
});

describe('warnings', () => {
	it.each<[string, string[]]>([
		['```\nx\n', ['Unclosed code fence starting at line 1.']],
		['![[a#b]]\n', ['Line 1: file-embed fragments are not supported; embed the whole file or folder.']],
		['| a |\nnext\n', ['Line 1: table header has 1 column(s) but line 2 has 0 cell(s); not parsed as a GFM table.']],
		['| a |\n| :-: |\n', ['Line 2: column 1 delimiter ":-:" is not valid GFM table syntax; table not recognized.']],
		['| a |', ['Line 1: pipe row looks like a table header, but there is no following delimiter row.']],
		['+++ t\nx\n```\nc\n```\n', ['Line 1: toggle opened with +++ but no matching closing fence before end of file.']],
		['+++ t\nx\n```\n+++\n```\n', ['Line 1: toggle opened with +++ but no matching closing fence before end of file.']],
		['+++ t\n```\nc\n```\n+++\n', []],
		['+++ t\nx\n', ['Line 1: toggle opened with +++ but no matching closing fence before end of file.']],
		['{{block:x}}\n', ['Line 1: synced block syntax (`{{block:…}}`) is recognized but not yet editable as a structured block.']],
		['see ![[a]] here\n', ['Line 1: file embeds must occupy their own paragraph; use [[target]] inside prose.']],
		['[a][b]\n', ['Unresolved reference link at line 1: [a][b]']],
		['[a][b]\n\n[b]: /x\n', []],
		['x ![pic|0](a.png)\n\nnext\n', ['Malformed image format suffix at line 1: ![pic|0](…)']],
		['Regex uses `a|b` and `(x)`.\n\nnext\n', []],
		['a | b\n--- | -:-\n', ['Line 2: column 2 delimiter "-:-" is not valid GFM table syntax; table not recognized.']],
		['<div onclick="x()">a</div>\n', ['Line 1: HTML block contains content removed by the sanitizer.']],
		['<div>a<br/></div>\n', []],
		['a <script>x</script> <b>b</b>\n', ['Line 1: inline HTML <script> is not allowed and will render as text.']],
		['`Promise<T>` and ``a<b>`c`` are code\n', []],
		['`x` <video> `y`\n', ['Line 1: inline HTML <video> is not allowed and will render as text.']],
		['<columns>\n<column>\na\n</column>\n<column>\nb\n</column>\n</columns>\n', []]
	])('%j', (src, expected) => expect(read(src).parseWarnings).toEqual(expected));
});

describe('bad input stays text', () => {
	it('keeps NUL and lone surrogates', () => {
		const d = read('a\u0000b \ud800 c\n');
		expect(d.blocks[0].data.lines[0].text).toBe('a\u0000b \ud800 c');
	});
});
