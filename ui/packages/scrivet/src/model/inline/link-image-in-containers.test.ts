// @vitest-environment node
// The link editor's and the image dialog's changes on a text row inside any container: only that row's
// text changes, written with its container's marks, and undo gives the note back.
import { expect, it } from 'vitest';
import { MarkdownEditor } from '../../editor/markdown-editor.svelte';
import { serializeInlineNodes } from '../../writer/inline-writer';
import type { EditorBlock } from '../types';
import type { ImageEditPatch, LinkEditPatch } from './link-image-edits';
import { insertImageFromDialog } from '../../editor/chrome/inline-chrome.svelte';
import type { ModalManager } from 'brenmoor-ui';

const ROW = 'see [site](https://x.test) ![pic](p.png) end';
const LANE = (...rows: string[]) => `<columns>\n\t<column width="0.5">\n\t${rows.join('\n\n\t')}\n\t</column>\n\t<column width="0.5">\n\tright [r](r.md)\n\t</column>\n</columns>`;

/** Where the row sits: the note around it, with a sibling row holding a link of its own. */
const PLACES: [string, (row: string) => string][] = [
	['a callout line', (r) => `> [!note] Tip\n> ${r}\n>\n> other [o](o.md)`],
	['a list item in a callout', (r) => `> [!note] Tip\n> - ${r}\n> - other [o](o.md)`],
	['a toggle line', (r) => `+++ More\n${r}\n\nother [o](o.md)\n+++`],
	['a list item in a toggle', (r) => `+++ More\n- ${r}\n- other [o](o.md)\n+++`],
	['a toggle line in a callout', (r) => `> [!note] Tip\n> +++ More\n> ${r}\n> +++`],
	['a quote row', (r) => `> ${r}\n>\n> other [o](o.md)`],
	['a list item in a quote', (r) => `> q\n>\n> - ${r}\n> - other [o](o.md)`],
	['a column lane line', (r) => LANE(r, 'other [o](o.md)')],
	['a column lane line with a later line', (r) => LANE(`${r}  \n\tmore [m](m.md)`, 'other [o](o.md)')],
	['a list item in a column lane', (r) => LANE(`- ${r}\n\t- other [o](o.md)`)],
	['a quote row in a column lane', (r) => LANE(`> ${r}`, 'other [o](o.md)')],
	['a heading in a column lane', (r) => LANE(`## ${r}`, 'other [o](o.md)')],
	['a callout line in a column lane', (r) => LANE(`> [!note] Tip\n\t> ${r}`)]
];

const link: LinkEditPatch = { label: 'home', href: 'https://y.test', title: null };
const picture: ImageEditPatch = { href: 'q.png', title: null, displayWidth: 120, floatAlign: null };
/** The command on the row's link (plain 4–8) or picture (plain 9–12), the row it leaves and the caret. */
const EDITS: [string, (e: MarkdownEditor, id: string) => boolean, string, number][] = [
	['a link changed', (e, id) => e.applyInlineLinkEditAtBlock(id, 4, 8, link), 'see [home](https://y.test) ![pic](p.png) end', 8],
	['a link taken off', (e, id) => e.applyInlineLinkUnlinkAtBlock(id, 4, 8), 'see site ![pic](p.png) end', 4],
	['a picture changed', (e, id) => e.applyInlineImageEditAtBlock(id, 9, 12, picture), 'see [site](https://x.test) ![pic|120](q.png) end', 12]
];

function rowId(blocks: EditorBlock[], starts = 'see '): string | undefined {
	for (const b of blocks) {
		// An empty row holds one space.
		if (b.inlines && (starts === '' ? serializeInlineNodes(b.inlines).trim() === '' : serializeInlineNodes(b.inlines).startsWith(starts))) return b.id;
		const inner = rowId(b.children ?? [], starts);
		if (inner) return inner;
	}
}

const cases = PLACES.flatMap(([place, note]) => EDITS.map(([edit, run, row, caret]) => [place, edit, note, run, row, caret] as const));

it.each(cases)('%s: %s changes only that row', (_place, _edit, note, run, row, caret) => {
	const before = `Intro [a](a.md)\n\n${note(ROW)}\n\nOutro\n`;
	const e = new MarkdownEditor();
	e.setSource(before);
	const id = rowId(e.document.blocks)!;
	expect(id).toBeDefined();
	expect(run(e, id)).toBe(true);
	expect(e.error).toBeNull();
	expect(e.source).toBe(`Intro [a](a.md)\n\n${note(row)}\n\nOutro\n`);
	expect(e.documentSelection).toEqual({ blockId: rowId(e.document.blocks), plain: { start: caret, end: caret } });
	expect(e.undo()).toBe(true);
	expect(e.source).toBe(before);
});

// The slash menu's Image: the dialog's picture goes before the row's text, and nothing else changes.
it.each([
	['a column lane line', LANE('see it', 'other'), LANE('![](pic.png) see it', 'other'), 'see '],
	['a new empty column lane line', LANE('left', 'other'), LANE('left', '![](pic.png)', 'other'), ''],
	['a callout line', '> [!note] Tip\n> see it\n>\n> other', '> [!note] Tip\n> ![](pic.png) see it\n>\n> other', 'see '],
	['a toggle line', '+++ More\nsee it\n+++', '+++ More\n![](pic.png) see it\n+++', 'see ']
])('the slash menu’s Image in %s', async (_place, note, saved, starts) => {
	const e = new MarkdownEditor();
	e.setSource(`${note}\n`);
	if (starts === '') {
		expect(e.insertParagraphAfterById(rowId(e.document.blocks, 'left')!)).toBe(true);
		note = e.source.replace(/\n$/, '');
	}
	const id = rowId(e.document.blocks, starts)!;
	expect(id).toBeDefined();
	const modals = { open: async () => ({ href: 'pic.png', title: null, displayWidth: null, floatAlign: null }) } as unknown as ModalManager;
	expect(await insertImageFromDialog(e, id, modals)).toBe(true);
	expect(e.error).toBeNull();
	expect(e.source).toBe(`${saved}\n`);
	expect(e.undo()).toBe(true);
	expect(e.source).toBe(`${note}\n`);
});
