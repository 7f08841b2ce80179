// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseMarkdownDocument } from '../../reader/parse-document';
import { editFrontmatterRaw, needsDoubleQuote, type FrontmatterValue } from './frontmatter-edits';
import type { FrontmatterEntry } from './syntax';

const HEADER = ['---', "title: 'It''s here'", 'plain: word', 'quoted: "a \\"b\\""', 'empty:', 'done: false', 'count: 3', 'tags: [a, "b, c"]  ', '# a comment', '...', 'Body', ''].join('\n');

function edit(key: string, value: FrontmatterValue): string | null {
	const block = parseMarkdownDocument(HEADER).blocks[0];
	const entry = (block.data.entries as FrontmatterEntry[]).find((e) => e.key === key)!;
	const raw = editFrontmatterRaw(block, entry, value);
	return raw === null ? null : raw + HEADER.slice(block.data.raw.length);
}

describe('front matter value edits', () => {
	it.each([
		['an apostrophe in a single-quoted value doubles', 'title', { type: 'string', value: "Bob's" }, "title: 'Bob''s'"],
		['a plain word stays plain', 'plain', { type: 'string', value: 'yes' }, 'plain: yes'],
		['"true" typed into a string stays a string', 'plain', { type: 'string', value: 'true' }, 'plain: "true"'],
		['a colon and a space need quotes', 'plain', { type: 'string', value: 'a: b' }, 'plain: "a: b"'],
		['a double-quoted value keeps its escapes', 'quoted', { type: 'string', value: 'x\\"y' }, 'quoted: "x\\\\\\"y"'],
		['an empty value gets one space', 'empty', { type: 'string', value: 'now' }, 'empty: now'],
		['a boolean flips', 'done', { type: 'boolean', value: true }, 'done: true'],
		['a number in its shortest form', 'count', { type: 'number', value: 2.5 }, 'count: 2.5'],
		['a number that is not finite writes 0', 'count', { type: 'number', value: Infinity }, 'count: 0']
	] as [string, string, FrontmatterValue, string][])('%s', (_name, key, value, line) => {
		const out = edit(key, value)!;
		const lines = out.split('\n');
		const before = HEADER.split('\n');
		// Exactly one line changes: the list, the comment and the closing line stay byte for byte.
		const changed = lines.map((l, i) => (l === before[i] ? null : l)).filter((l) => l !== null);
		expect(changed).toEqual([line]);
		expect(lines.length).toBe(before.length);
	});

	it('refuses an entry that is not editable and changes nothing for the same value', () => {
		expect(edit('tags', { type: 'string', value: 'x' })).toBeNull();
		expect(edit('plain', { type: 'string', value: 'word' })).toBeNull();
		expect(edit('done', { type: 'string', value: 'x' })).toBeNull();
	});

	it.each([
		['', false],
		['yes', false],
		['null', true],
		['~', true],
		['-1e3', true],
		[' lead', true],
		['- item', true],
		['a #b', true],
		['a#b', false],
		['end:', true],
		['http://x', false]
	])('needsDoubleQuote(%j) is %s', (text, want) => {
		expect(needsDoubleQuote(text)).toBe(want);
	});
});
