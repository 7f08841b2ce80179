// Two lists typed apart inside a quote, a callout or a toggle are saved so that another CommonMark
// reader reads two lists too, and read again the editor holds them apart as it showed them.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass } from '../inline/second-pass';
import { serializeMarkdownDocument } from '../writer/serialize';
import { reader } from '../test-support/commonmark-reading';
import { buildContainerTitleBackspace } from '../model/commands/container-backspace';
import type { EditorBlock } from '../model/types';

afterEach(cleanup);

const shown = (c: HTMLElement) => [...c.querySelectorAll('[data-block-kind]')].map((e) => `${e.getAttribute('data-block-kind')}:${e.textContent?.trim()}`);
const theirLists = (md: string) => (reader.render(md).match(/<(?:ul|ol)>/g) ?? []).length;
/** The lists this reader holds anywhere in the note: a run of items, a new one where an item starts a list. */
const ourLists = (md: string) => {
	let n = 0;
	const walk = (blocks: EditorBlock[]) => {
		let prev: string | null = null;
		for (const b of blocks) {
			if (b.type === 'listItem' && (prev !== 'listItem' || b.data.startsList)) n++;
			prev = b.type;
			if (b.type !== 'listItem' && b.children) walk(b.children);
		}
	};
	walk(parseMarkdownDocument(md).blocks);
	return n;
};

// [container and list kind, keys typed after "Notes" and Enter, the saved note's body]
it.each([
	['quote, numbered', ['> 1. first', 'Enter', 'Enter', '1. again', 'Enter', 'next'], '>\n> 1. first\n>\n> <!-- -->\n>\n> 1. again\n> 2. next'],
	['quote, bullets', ['> - first', 'Enter', 'Enter', '- again'], '>\n> - first\n>\n> <!-- -->\n>\n> - again'],
	['quote, tasks', ['> - [ ] first', 'Enter', 'Enter', '- [ ] again'], '>\n> - [ ] first\n>\n> <!-- -->\n>\n> - [ ] again'],
	['quote, numbered, an empty row between', ['> 1. first', 'Enter', 'Enter', 'Enter', '1. again'], '>\n> 1. first\n>\n>  \n>\n> <!-- -->\n>\n> 1. again'],
	['callout, numbered', ['> [!note] T', 'Enter', '1. first', 'Enter', 'Enter', '1. again', 'Enter', 'next'], '> [!note] T\n> 1. first\n>\n> <!-- -->\n>\n> 1. again\n> 2. next'],
	['callout, bullets', ['> [!note] T', 'Enter', '- first', 'Enter', 'Enter', '- again'], '> [!note] T\n> - first\n>\n> <!-- -->\n>\n> - again'],
	['callout, tasks, an empty row between', ['> [!note] T', 'Enter', '- [ ] first', 'Enter', 'Enter', 'Enter', '- [ ] again'], '> [!note] T\n> - [ ] first\n>\n>  \n>\n> <!-- -->\n>\n> - [ ] again'],
	['toggle, numbered', ['+++ T', 'Enter', '1. first', 'Enter', 'Enter', '1. again'], '+++ T\n1. first\n\n<!-- -->\n\n1. again\n+++'],
	['toggle, bullets', ['+++ T', 'Enter', '- first', 'Enter', 'Enter', '- again'], '+++ T\n- first\n\n<!-- -->\n\n- again\n+++'],
	['toggle, tasks', ['+++ T', 'Enter', '- [ ] first', 'Enter', 'Enter', '- [ ] again'], '+++ T\n- [ ] first\n\n<!-- -->\n\n- [ ] again\n+++'],
	['callout then bullets, numbered after', ['> [!note] T', 'Enter', '- first', 'Enter', 'Enter', '1. again'], '> [!note] T\n> - first\n>\n> 1. again']
])('%s: typed apart, saved apart for every reader', async (_name, keys, saved) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: 'Notes\n', onchange: (s: string) => changes.push(s) });
	const at = container.querySelector<HTMLElement>('[role="textbox"]')!;
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, 5);
	await typeKeys(['Enter', ...keys]);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
	const md = changes.at(-1)!;
	// A toggle is this dialect's own: the other reader reads its lists as lists all the same.
	expect(theirLists(md)).toBe(2);
	expect(ourLists(md)).toBe(2);
	const before = shown(container);
	cleanup();
	const again = render(ScrivetEditor, { value: md });
	expect(shown(again.container)).toEqual(before);
	expect(again.container.querySelector('.md-html-block')).toBeNull();
});

// Read from a file: the body reader holds the lists apart (the comment is no block), and the whole
// note written again keeps them apart for both readers.
it.each([
	['quote', 'Notes\n\n>\n> - a\n>\n> <!-- -->\n>\n> - b\n', 2],
	['callout', 'Notes\n\n> [!note] T\n> 1. a\n>\n> 1. b\n', 2],
	['toggle', 'Notes\n\n+++ T\n- a\n\n- b\n+++\n', 2],
	['quote in a callout', 'Notes\n\n> [!note] T\n> >\n> > - a\n> >\n> > - b\n', 2],
	['one list in a toggle', 'Notes\n\n+++ T\n- a\n- b\n+++\n', 1]
])('%s read from a file holds its lists as written', (_name, md, lists) => {
	expect(ourLists(md)).toBe(lists);
	const leaves = (blocks: EditorBlock[]): string[] => blocks.flatMap((b) => (b.children?.length ? leaves(b.children) : [md.slice(b.sourceRange.start, b.sourceRange.end)]));
	expect(leaves(parseMarkdownDocument(md).blocks).filter((t) => t.includes('<!--'))).toEqual([]);
	const out = serializeMarkdownDocument(applyInlineSecondPass(parseMarkdownDocument(md)));
	expect(ourLists(out)).toBe(lists);
	expect(theirLists(out)).toBe(lists);
});

// Backspace in an empty title takes the container away and sets its children at the top level.
it.each([
	['toggle', '+++ \n- b\n\n- c\n+++\n', '- b\n\n<!-- -->\n\n- c\n'],
	['callout', '> [!note]\n> 1. b\n>\n> 1. c\n', '1. b\n\n<!-- -->\n\n1. c\n'],
	['toggle, bullets then numbers', '+++ \n- b\n\n1. c\n+++\n', '- b\n\n1. c\n']
] as const)('Backspace in the empty title of a %s keeps its lists apart', (_name, md, out) => {
	const doc = parseMarkdownDocument(md);
	const r = buildContainerTitleBackspace(doc.blocks[0].type, md, doc, 0);
	if (!r.ok) throw new Error(r.error);
	const ops = [...r.transaction.operations].sort((x, y) => y.range.start - x.range.start);
	const text = ops.reduce((s, op) => s.slice(0, op.range.start) + op.text + s.slice(op.range.end), md);
	expect(text).toBe(out);
	expect(theirLists(text)).toBe(2);
	expect(ourLists(text)).toBe(2);
});
