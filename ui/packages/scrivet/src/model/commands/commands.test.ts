// @vitest-environment node
import { describe, it } from 'vitest';
import { checkEdit, editorDoc, type EditExpectation } from '../../test-support/check-edit';
import type { EditorDocument } from '../types';
import { buildEnterCommand } from './enter';
import { buildContainerChildBackspaceCommand, buildContainerTitleBackspace } from './container-backspace';
import { applyStructuralMarkdownShortcutById } from './markdown-shortcuts';
import { resolveEditorTailClickZone } from './tail-click';
import { listIndentItem, listMergeWithPrevious, listOutdentItem, listPromoteToTaskFromBodyShortcut, listRegionStructMutation, listSetTaskState, listDemoteEmptyItemAt } from './list-edits';
import { buildTurnInto } from './turn-into';
import { tabReparentBlockTransaction, blockTreeDropTransaction } from './tree-drop';
import { columnLayoutDropTransaction } from './column-layout-drop';
import { buildDetachedInlines } from '../../inline/build-inlines';
import { serializeInlineNodes } from '../../writer/serialize';

type Result = Parameters<typeof checkEdit>[1];
type Case = { name: string; source: string; run: (s: string, d: EditorDocument) => Result; want: (d: EditorDocument) => EditExpectation };

const at = (d: EditorDocument, i: number, ...path: number[]) => {
	let b = d.blocks[i];
	for (const p of path) b = b.children![p];
	return b;
};
const id = (d: EditorDocument, i: number, ...path: number[]) => at(d, i, ...path).id;

function turn(s: string, d: EditorDocument, blockId: string, target: string): Result {
	const r = buildTurnInto(s, d, blockId, target);
	if (!r.ok) return { ok: false, error: r.error ?? 'not offered' };
	if (!r.transaction) return { ok: false, error: 'nothing', reason: 'no-change' };
	return { ok: true, transaction: r.transaction, focus: r.focus };
}

function listEdit(mutation: (top: Parameters<typeof listIndentItem>[0], id: string) => ReturnType<typeof listIndentItem>) {
	return (s: string, d: EditorDocument, rowId: string) => listRegionStructMutation(s, d, rowId, (top) => mutation(top, rowId), 'list-edit', rowId);
}

/** The new empty paragraph's marker after a container or quote was left. */
const markerAt = (s: string) => s.lastIndexOf('\n \n') + 1;

const enterCases: Case[] = [
	// A callout's or toggle's lines: an empty line adds one; an empty line after an empty line leaves,
	// with no empty line left inside, the caret in the new paragraph after it.
	...(
		[
			['callout', '> [!note] Title\n> body\n>\n>  \n\nend\n', 1, '> [!note] Title\n> body\n>\n>  \n>\n>  \n\nend\n'],
			['toggle', '+++ T\nbody\n\n \n+++\n\nend\n', 1, '+++ T\nbody\n\n \n\n \n+++\n\nend\n'],
			['callout', '> [!note] Title\n> body\n>\n>  \n>\n>  \n\nend\n', 2, '> [!note] Title\n> body\n\n \n\nend\n'],
			['toggle', '+++ T\nbody\n\n \n\n \n+++\n\nend\n', 2, '+++ T\nbody\n+++\n\n \n\nend\n']
		] as const
	).map(([kind, source, row, after]) => ({
		name: `Enter on the ${row === 1 ? 'first' : 'second'} empty line of a ${kind} ${row === 1 ? 'adds a line' : 'leaves it'}`,
		source,
		run: (s: string, d: EditorDocument) => buildEnterCommand(s, d, id(d, 0, row), 0, ''),
		want: () => ({ source: after, ...(row === 2 ? { focus: { mode: 'sourceOffset' as const, offset: markerAt(after) } } : {}) })
	})),
	// A quote's lines: a new line where the caret was, kept at the quote's level (the lines read from the
	// file keep the marker lines they had); an empty line after an empty line leaves its level, taking
	// the empty lines along.
	...(
		[
			['at the end of the first line', '> a\n', (d: EditorDocument) => [id(d, 0), 1, 'a'], '> a\n>\n>  \n'],
			['at the end of a later line', '> a\n> b\n\nend\n', (d: EditorDocument) => [id(d, 0, 0), 1, 'b'], '> a\n> b\n>\n>  \n\nend\n'],
			['inside a line with a mark', '> **bold** x\n', (d: EditorDocument) => [id(d, 0), 2, 'bold x'], '> **bo**\n>\n> **ld** x\n'],
			['at the start of the first line', 'x\n\n> a\n', (d: EditorDocument) => [id(d, 1), 0, 'a'], 'x\n\n \n\n> a\n'],
			['at the start of a later line', '> a\n> b\n', (d: EditorDocument) => [id(d, 0, 0), 0, 'b'], '> a\n>\n>  \n>\n> b\n'],
			['on the empty last line', '> a\n> b\n>  \n\nend\n', (d: EditorDocument) => [id(d, 0, 1), 0, ''], '> a\n> b\n>  \n>\n>  \n\nend\n'],
			['on an empty line after an empty line', '> a\n> b\n>  \n>  \n\nend\n', (d: EditorDocument) => [id(d, 0, 2), 0, ''], '> a\n> b\n\n \n\nend\n', true],
			['on an empty line before a line', '> a\n>  \n> b\n', (d: EditorDocument) => [id(d, 0, 0), 0, ''], '> a\n>  \n>\n>  \n>\n> b\n'],
			['on an empty first line whose last line is empty', '>  \n> a\n>  \n\nend\n', (d: EditorDocument) => [id(d, 0), 0, ''], '>  \n>\n> a\n\n \n\nend\n', true],
			['on the only line, empty', 'x\n\n>  \n', (d: EditorDocument) => [id(d, 1), 0, ''], 'x\n\n>  \n>\n>  \n'],
			['on the empty line under an empty first line', 'x\n\n>  \n>  \n\nend\n', (d: EditorDocument) => [id(d, 1, 0), 0, ''], 'x\n\n \n\nend\n', true],
			['at the end of a deeper line', '> a\n> > b\n', (d: EditorDocument) => [id(d, 0, 0), 1, 'b'], '> a\n>\n> > b\n> >\n> >  \n'],
			['on the empty last deeper line', '> a\n> > b\n> >  \n', (d: EditorDocument) => [id(d, 0, 0, 0), 0, ''], '> a\n>\n> > b\n> >  \n> >\n> >  \n'],
			['on an empty deeper line after an empty one', '> a\n> > b\n> >  \n> >  \n', (d: EditorDocument) => [id(d, 0, 0, 1), 0, ''], '> a\n>\n> > b\n>\n>  \n']
		] as const
	).map(([where, source, args, after, exits]) => ({
		name: `Enter in a quote ${where}`,
		source,
		run: (s: string, d: EditorDocument) => {
			const [row, offset, text] = args(d) as [string, number, string];
			return buildEnterCommand(s, d, row, offset, text);
		},
		want: () => ({ source: after, ...(exits ? { focus: { mode: 'sourceOffset' as const, offset: markerAt(after) } } : {}) })
	})),
	{
		name: 'Enter on the second empty line of a quote in a callout keeps the quote and its text, and an empty line after it in the callout takes the caret',
		source: '> [!note] T\n> > q\n> >\n> >  \n> >\n> >  \n\nend\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 0, 0, 1), 0, ''),
		want: (d) => ({ source: '> [!note] T\n> > q\n>\n>  \n\nend\n', focus: { mode: 'blockChild', parentBlockId: id(d, 0), childIndex: 1 } })
	},
	{
		name: 'Enter in a paragraph before a link leaves the link, with its target, in the new paragraph',
		source: 'intro\n\nsee [the docs](https://x.test/a) now\n\nend\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 1), 4, 'see the docs now'),
		want: (d) => ({ source: 'intro\n\nsee \n\n[the docs](https://x.test/a) now\n\nend\n', focus: { mode: 'siblingOffset', anchorBlockId: id(d, 1), offset: 1 } })
	},
	{
		name: 'Enter at the end of a paragraph inserts an empty paragraph after it',
		source: 'intro\r\n\r\n# Goals\r\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 0), 5, 'intro'),
		want: () => ({ tree: ['paragraph:intro', 'paragraph:', 'heading:Goals'], within: [7, 7], focus: { mode: 'siblingOffset', offset: 1 } })
	},
	{
		name: 'Enter on an empty list item ends the list there with an empty paragraph keeping the id',
		source: '- a\n-  \n- c\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 1), 0, ''),
		want: (d) => ({ tree: ['listItem:a', 'paragraph:', 'listItem:c'], keptIds: [id(d, 1)], focus: { mode: 'blockId', blockId: id(d, 1) } })
	},
	{
		name: 'Enter at the start of a task item inserts an unchecked task item before it',
		source: '- [x] done\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 0), 0, 'done'),
		want: () => ({ source: '- [ ] \n- [x] done\n' })
	},
	{
		name: 'Enter in the middle of a numbered item splits it and renumbers',
		source: '1. ab\n2. c\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 0), 1, 'ab'),
		want: () => ({ source: '1. a\n2. b\n3. c\n' })
	},
	{
		name: 'Enter at the end of a numbered item keeps the blank line before the bullet list that follows',
		source: '1. a\n2. b\n3. c\n\n- [ ] a task\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 2), 1, 'c'),
		want: () => ({ source: '1. a\n2. b\n3. c\n4. \n\n- [ ] a task\n' })
	},
	{
		name: 'Enter on the empty last numbered item leaves the list and keeps the bullet list apart',
		source: '1. a\n2. \n\n- x\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 1), 0, ''),
		want: () => ({ source: '1. a\n\n \n\n- x\n', tree: ['listItem:a', 'paragraph:', 'listItem:x'] })
	},
	{
		name: 'Enter in a bullet list keeps the exact blank lines before a later list of its run',
		source: '- a\n- b\n\n\n1. x\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 1), 1, 'b'),
		want: () => ({ source: '- a\n- b\n- \n\n\n1. x\n' })
	},
	{
		name: 'Enter on an empty callout row after another empty row leaves the callout',
		source: '> [!note] T\n> one\n>  \n>  \n',
		run: (s, d) => {
			const c = at(d, 0);
			const last = c.children![c.children!.length - 1];
			return buildEnterCommand(s, d, last.id, 0, '');
		},
		want: () => ({ focus: { mode: 'sourceOffset' } })
	},
	{
		name: 'Enter in a nested paragraph outside containers is refused',
		source: '- a\n    b\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 0, 0), 0, 'b'),
		want: () => ({ error: 'Nested paragraph enter not supported.' })
	},
	{
		name: 'Enter on an unknown block is refused',
		source: 'a\n',
		run: (s, d) => buildEnterCommand(s, d, 'nope', 0, ''),
		want: () => ({ error: 'Block not found.' })
	}
];

const shortcutCases: Case[] = [
	{
		name: 'two hashes and a space in an empty paragraph give an empty level-2 heading',
		source: 'x\r\n\r\n \r\n',
		run: (s, d) => applyStructuralMarkdownShortcutById(s, d, id(d, 1), '##'),
		want: () => ({ source: 'x\r\n\r\n## \r\n', tree: ['paragraph:x', 'heading:'], focus: { mode: 'sourceOffset', offset: 5, plain: { start: 0, end: 0 } } })
	},
	{
		name: 'a hyphen, a space and an x box give a done task item',
		source: ' \n',
		run: (s, d) => applyStructuralMarkdownShortcutById(s, d, id(d, 0), '- [x]'),
		want: () => ({ source: '- [x] \n' })
	},
	{
		name: 'a heading keeps its level when hashes are typed in front of its title',
		source: '## Plan\n',
		run: (s, d) => applyStructuralMarkdownShortcutById(s, d, id(d, 0), '# Plan', { sessionTitle: 'Plan' }),
		want: () => ({ error: 'No shortcut applied.' })
	},
	{
		name: 'a list shortcut on a heading is not offered',
		source: '## Plan\n',
		run: (s, d) => applyStructuralMarkdownShortcutById(s, d, id(d, 0), '-'),
		want: () => ({ error: 'No shortcut applied.' })
	},
	{
		name: 'a shortcut in a table is refused',
		source: '| a | b |\n| --- | --- |\n',
		run: (s, d) => applyStructuralMarkdownShortcutById(s, d, id(d, 0), '#'),
		want: () => ({ error: 'Unsupported block type for shortcut.' })
	}
];

const containerCases: Case[] = [
	{
		name: 'Backspace in the empty first callout row removes it; the caret goes to the end of the title',
		source: '> [!note] Title\n>  \n> two\n',
		run: (s, d) => buildContainerChildBackspaceCommand(s, d, id(d, 0, 0), ''),
		want: (d) => ({ tree: ['callout:Title', '  paragraph:two'], focus: { blockId: id(d, 0), plain: { start: 5, end: 5 } } })
	},
	{
		name: 'Backspace in the empty title of a toggle with two rows replaces it by the rows',
		source: 'a\n\n+++ \none\n\ntwo\n+++\n\nz\n',
		run: (s, d) => buildContainerTitleBackspace('toggle', s, d, 1),
		want: () => ({ tree: ['paragraph:a', 'paragraph:one', 'paragraph:two', 'paragraph:z'], focus: { plain: { start: 1, end: 1 } } })
	},
	{
		name: 'a title Backspace on a quote is refused',
		source: '> q\n',
		run: (s, d) => buildContainerTitleBackspace('blockquote', s, d, 0),
		want: () => ({ error: 'blockquote has no title.' })
	}
];

const listCases: Case[] = [
	{
		name: 'indenting the second numbered item nests it as item 1 and renumbers the rest',
		source: 'x\n\n1. a\n2. b\n3. c\n\ny\n',
		run: (s, d) => listEdit(listIndentItem)(s, d, id(d, 2)),
		want: () => ({ source: 'x\n\n1. a\n    1. b\n2. c\n\ny\n', within: [3, 18] })
	},
	{
		name: 'indenting keeps a ")" closer, and a list after a blank line keeps its own numbers',
		source: '10) a\n11) b\n12) c\n\n1) d\n2) e\n',
		run: (s, d) => listEdit(listIndentItem)(s, d, id(d, 1)),
		want: () => ({ source: '1) a\n    1) b\n2) c\n\n1) d\n2) e\n', within: [0, 22] })
	},
	{
		name: 'a numbered list after a blank line is a second list, numbered on its own',
		source: '1. a\n2. b\n3. c\n\n1. d\n2. e\n',
		run: (s, d) => listEdit(listIndentItem)(s, d, id(d, 1)),
		want: () => ({ source: '1. a\n    1. b\n2. c\n\n1. d\n2. e\n', within: [0, 22] })
	},
	{
		name: 'a new item at the end of a first list leaves the list after the blank line numbered on its own',
		source: '1. a\n2. b\n\n1. c\n2. d\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 1), 1, 'b'),
		want: () => ({ source: '1. a\n2. b\n3. \n\n1. c\n2. d\n' })
	},
	{
		name: 'the first item cannot be indented',
		source: '- a\n- b\n',
		run: (s, d) => listEdit(listIndentItem)(s, d, id(d, 0)),
		want: () => ({ error: 'List edit failed.' })
	},
	{
		name: 'outdenting a nested item puts it after its former parent',
		source: '- a\n    - b\n    - c\n- d\n',
		run: (s, d) => listEdit(listOutdentItem)(s, d, id(d, 0, 0)),
		want: () => ({ tree: ['listItem:a', '  listItem:c', 'listItem:b', 'listItem:d'] })
	},
	{
		name: 'setting a custom-marker task to done writes an x box',
		source: '- [?] odd\n',
		run: (s, d) => listEdit((t, i) => listSetTaskState(t, i, 'done'))(s, d, id(d, 0)),
		want: () => ({ source: '- [x] odd\n' })
	},
	{
		name: 'a typed x box and Space in a plain row make a done task with an empty body',
		source: '- [x]\n',
		run: (s, d) => listEdit((t, i) => listPromoteToTaskFromBodyShortcut(t, i, '[x]'))(s, d, id(d, 0)),
		want: () => ({ source: '- [x] \n' })
	},
	{
		name: 'Backspace at the start of b after a joins them into ab',
		source: '- a\n- b\n',
		run: (s, d) => listEdit((t, i) => listMergeWithPrevious(t, i)?.blocks ?? null)(s, d, id(d, 1)),
		want: () => ({ source: '- ab\n' })
	},
	{
		name: 'Backspace in an empty nested item makes it an indented empty paragraph under the parent',
		source: '- a\n    -  \n',
		run: (s, d) => listEdit(listDemoteEmptyItemAt)(s, d, id(d, 0, 0)),
		want: () => ({ tree: ['listItem:a', '  paragraph:'] })
	}
];

const turnCases: Case[] = [
	// A list of the same marker above, apart by a blank line, stays apart for other readers too.
	...([
		['a paragraph after a bullet list becomes a bullet list of its own', '- a\n\nb\n', 'bulletList', '- a\n\n<!-- -->\n\n- b\n'],
		['a paragraph after a numbered list becomes a numbered list of its own', '1. a\n\nb\n', 'numberedList', '1. a\n\n<!-- -->\n\n1. b\n'],
		['a paragraph after a numbered list becomes a bullet list, no comment needed', '1. a\n\nb\n', 'bulletList', '1. a\n\n- b\n'],
		['a paragraph after a star list becomes a dash list, no comment needed', '* a\n\nb\n', 'bulletList', '* a\n\n- b\n'],
		['a paragraph between two bullet lists becomes a bullet list apart from both', '- a\n\nb\n\n- c\n', 'bulletList', '- a\n\n<!-- -->\n\n- b\n\n<!-- -->\n\n- c\n']
	] as const).map(([name, source, target, want]): Case => ({ name, source, run: (s, d) => turn(s, d, id(d, 1), target), want: () => ({ source: want }) })),
	{
		name: 'a paragraph with bold text becomes a quote keeping the asterisks',
		source: 'a **b**\n',
		run: (s, d) => turn(s, d, id(d, 0), 'blockquote'),
		want: () => ({ source: '> a **b**\n' })
	},
	{
		name: 'a quote becomes a callout of type note, CR LF kept',
		source: 'x\r\n\r\n> quoted\r\n',
		run: (s, d) => turn(s, d, id(d, 1), 'callout'),
		want: () => ({ source: 'x\r\n\r\n> [!note] quoted\r\n', focus: { mode: 'sourceOffset', offset: 3 + 2 + '> [!note] quoted'.length } })
	},
	{
		name: 'a toggle becomes a callout of type info',
		source: '+++ T\nbody\n+++\n',
		run: (s, d) => turn(s, d, id(d, 0), 'callout'),
		want: () => ({ tree: ['callout:T', '  paragraph:body'] })
	},
	{
		name: 'a callout with a nested code block keeps it as the paragraph child; a heading is refused',
		source: '> [!note] T\n> ```\n> code\n> ```\n',
		run: (s, d) => turn(s, d, id(d, 0), 'heading1'),
		want: () => ({ error: 'Heading cannot preserve children.' })
	},
	{
		name: 'a bullet item turned into a bullet list changes nothing and succeeds',
		source: '- a\n',
		run: (s, d) => turn(s, d, id(d, 0), 'bulletList'),
		want: () => ({ error: 'nothing', reason: 'no-change' })
	},
	{
		name: 'a nested list item cannot become a heading',
		source: '- a\n    - b\n',
		run: (s, d) => turn(s, d, id(d, 0, 0), 'heading2'),
		want: () => ({ error: 'Heading requires top-level list item.' })
	},
	{
		name: 'a bullet item becomes a numbered item',
		source: '- a\n- b\n',
		run: (s, d) => turn(s, d, id(d, 1), 'numberedList'),
		want: () => ({ tree: ['listItem:a', 'listItem:b'], source: '- a\n1. b\n' })
	},
	{
		name: 'the table of contents becomes a paragraph "Table of contents"',
		source: '::toc\n',
		run: (s, d) => turn(s, d, id(d, 0), 'paragraph'),
		want: () => ({ tree: ['paragraph:Table of contents'] })
	},
	{
		name: 'a thematic break becomes an empty paragraph, not a divider again',
		source: 'a\n\n---\n\nb\n',
		run: (s, d) => turn(s, d, id(d, 1), 'paragraph'),
		want: () => ({ tree: ['paragraph:a', 'paragraph:', 'paragraph:b'] })
	},
	{
		name: 'a paragraph becomes the default table',
		source: 'words\n',
		run: (s, d) => turn(s, d, id(d, 0), 'table'),
		want: () => ({ source: '|  |  |\n| --- | --- |\n', tree: ['table:'] })
	},
	{
		name: 'a paragraph becomes a toggle with the caret at the end of the title',
		source: 'x\n\nTitle\n',
		run: (s, d) => turn(s, d, id(d, 1), 'toggle'),
		want: () => ({ source: 'x\n\n+++ Title\n+++\n', focus: { mode: 'sourceOffset', offset: 3 + 4 + 5 } })
	}
];

const treeCases: Case[] = [
	{
		name: 'Tab in the first paragraph of the document cannot nest',
		source: 'intro\n\n- a\n',
		run: (s, d) => tabReparentBlockTransaction(s, d, id(d, 0), false),
		want: () => ({ error: 'Cannot nest.' })
	},
	{
		name: 'Tab in a paragraph after a list item nests it under the item, the other blocks byte for byte',
		source: 'top\r\n\r\n- a\r\n\r\npara\r\n\r\n# end\r\n',
		run: (s, d) => tabReparentBlockTransaction(s, d, id(d, 2), false),
		want: () => ({ tree: ['paragraph:top', 'listItem:a', '  paragraph:para', 'heading:end'], within: [7, 22] })
	},
	{
		name: 'Shift+Tab in a top-level block cannot outdent',
		source: 'a\n',
		run: (s, d) => tabReparentBlockTransaction(s, d, id(d, 0), true),
		want: () => ({ error: 'Cannot outdent.' })
	},
	{
		name: 'a drop of a block into itself is refused',
		source: '- a\n    - b\n',
		run: (s, d) => blockTreeDropTransaction(s, d, id(d, 0), id(d, 0, 0), 'nest'),
		want: () => ({ error: 'Block tree drop failed.' })
	},
	{
		name: 'hovering a block over its own place is an identity drop',
		source: 'a\n\nb\n',
		run: (s, d) => blockTreeDropTransaction(s, d, id(d, 0), id(d, 1), 'before'),
		want: () => ({ error: 'Block tree drop made no source changes.', reason: 'no-change' })
	},
	{
		name: 'dropping a block after a later one moves it there',
		source: 'a\n\nb\n\nc\n',
		run: (s, d) => blockTreeDropTransaction(s, d, id(d, 0), id(d, 2), 'after'),
		want: () => ({ tree: ['paragraph:b', 'paragraph:c', 'paragraph:a'] })
	},
	{
		name: 'dropping a block beside a top-level paragraph makes a two-lane layout of halves',
		source: 'a\n\nb\n',
		run: (s, d) => columnLayoutDropTransaction(s, d, { kind: 'side', draggedId: id(d, 1), targetId: id(d, 0), side: 'after', scope: { kind: 'document' } }),
		want: () => ({ source: '<columns>\n\t<column width="0.5">\n\ta\n\t</column>\n\t<column width="0.5">\n\tb\n\t</column>\n</columns>\n', tree: ['columns:', '  column:', '    paragraph:a', '  column:', '    paragraph:b'] })
	},
	{
		name: 'dragging the only authored block out of a lane dissolves the layout',
		source: '<columns>\n\t<column width="0.5">\n\ta\n\t</column>\n\t<column width="0.5">\n\tb\n\t</column>\n</columns>\n\nz\n',
		run: (s, d) => columnLayoutDropTransaction(s, d, { kind: 'tree', draggedId: id(d, 0, 1, 0), targetId: id(d, 1), placement: 'after', scope: { kind: 'document' } }),
		want: () => ({ tree: ['paragraph:a', 'paragraph:z', 'paragraph:b'] })
	}
];

// Escapes and references are kept as typed by the edits that split, join or re-kind a row.
const referenceCases: Case[] = [
	{
		name: 'Enter in a paragraph between two of them',
		source: 'a &amp; b \\*c\\*\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 0), 8, 'a &amp; b \\*c\\*'),
		want: () => ({ source: 'a &amp; \n\nb \\*c\\*\n' })
	},
	{
		name: 'Enter in a quote line after one',
		source: '> x &copy; y\n',
		run: (s, d) => buildEnterCommand(s, d, id(d, 0), 8, 'x &copy; y'),
		want: () => ({ source: '> x &copy;\n>\n>  y\n' })
	},
	{
		name: 'Backspace at the start of a list item after one',
		source: '- a &amp;\n- \\*b\n',
		run: (s, d) => listEdit((t, i) => listMergeWithPrevious(t, i)?.blocks ?? null)(s, d, id(d, 1)),
		want: () => ({ source: '- a &amp;\\*b\n' })
	},
	...(
		[
			['heading1', 'a &amp; \\*b\\* &#35;\n', '# a &amp; \\*b\\* &#35;\n'],
			['blockquote', 'a &amp; \\*b\\* &#35;\n', '> a &amp; \\*b\\* &#35;\n'],
			['bulletList', 'a &amp; \\*b\\* &#35;\n', '- a &amp; \\*b\\* &#35;\n'],
			['paragraph', '- a &amp; \\*b\\* &#35;\n', 'a &amp; \\*b\\* &#35;\n'],
			['paragraph', '> a &amp; \\*b\\* &#35;\n', 'a &amp; \\*b\\* &#35;\n']
		] as const
	).map(([target, source, after]) => ({
		name: `turning ${JSON.stringify(source)} into ${target}`,
		source,
		run: (s: string, d: EditorDocument) => turn(s, d, id(d, 0), target),
		want: () => ({ source: after })
	}))
];

describe.each([
	['escapes and references', referenceCases],
	['Enter', enterCases],
	['Markdown shortcuts', shortcutCases],
	['container Backspace', containerCases],
	['list rows', listCases],
	['turn into', turnCases],
	['tree moves and columns', treeCases]
])('%s', (_group, cases) => {
	it.each(cases)('$name', ({ source, run, want }) => {
		const { doc, coordinator } = editorDoc(source);
		checkEdit(source, run(source, doc), want(doc), coordinator);
	});
});

describe('tail click', () => {
	it('adds an empty paragraph below a final table, then focuses that same paragraph', () => {
		const source = '| a | b |\n| --- | --- |\n| 1 | 2 |\n';
		const { doc, coordinator } = editorDoc(source);
		const z = resolveEditorTailClickZone(source, doc);
		if (z.kind !== 'insert') throw new Error(z.kind);
		const { source: after, doc: next } = checkEdit(source, z.built, { tree: ['table:', 'paragraph:'] }, coordinator);
		const again = resolveEditorTailClickZone(after, next);
		if (again.kind !== 'focus') throw new Error(again.kind);
		checkEdit(after, { ok: true, source: after, selection: { anchor: 0, focus: 0 } }, {});
	});
});

describe('draft helper', () => {
	it('reads typed Markdown into nodes', () => {
		checkEdit('a\n', { ok: true, source: serializeInlineNodes(buildDetachedInlines('**b**')) + '\n', selection: { anchor: 0, focus: 0 } }, { source: '**b**\n' });
	});
});
