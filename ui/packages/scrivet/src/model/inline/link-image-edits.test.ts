// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MarkdownEditor } from '../../editor/markdown-editor.svelte';
import { buildDetachedInlines } from '../../inline/build-inlines';
import { serializeInlineNodes } from '../../writer/inline-writer';
import {
	editableLinkNodeAtPlainRange,
	imageEditPatchFromForm,
	imageFormStateFromPatch,
	linkEditPatchFromNode,
	patchImageInInlines,
	patchLinkInInlines,
	unlinkLinkInInlines,
	type ImageEditPatch,
	type ImageFormState,
	type LinkEditPatch
} from './link-image-edits';

const link = (label: string, href: string, title: string | null = null): LinkEditPatch => ({ label, href, title });
const image = (href: string, displayWidth: ImageEditPatch['displayWidth'] = null, floatAlign: ImageEditPatch['floatAlign'] = null, title: string | null = null): ImageEditPatch => ({ href, title, displayWidth, floatAlign });

describe('link patches on an inline list', () => {
	it.each<[string, string, number, number, LinkEditPatch, string]>([
		['a link gets a new label and address', 'see [site](https://x.test) now', 4, 8, link('home', 'https://y.test'), 'see [home](https://y.test) now'],
		['an empty label keeps the old label as text', 'see [*site*](https://x.test "T")', 4, 8, link('', 'https://y.test', 'T'), 'see [site](https://y.test "T")'],
		['an autolink with an empty label stays an autolink', 'go <https://a.test>', 3, 17, link('', 'https://b.test'), 'go <https://b.test>'],
		['an autolink with an empty label and address keeps its address', 'go <https://a.test>', 3, 17, link('', ''), 'go <https://a.test>'],
		['an autolink with a label becomes a labelled link', 'go <https://a.test>', 3, 17, link('A', 'https://a.test'), 'go [A](https://a.test)'],
		['a relative address is kept', '[doc](a.md)', 0, 3, link('Doc', 'notes/b.md'), '[Doc](notes/b.md)']
	])('%s', (_name, md, start, end, patch, want) => {
		const next = patchLinkInInlines(buildDetachedInlines(md), start, end, patch);
		expect(next && serializeInlineNodes(next)).toBe(want);
	});

	it('keeps a reference link a reference link with an empty label', () => {
		const nodes = buildDetachedInlines('[site][s]\n\n[s]: https://x.test');
		const at = nodes.findIndex((n) => n.type === 'link');
		expect(at).toBe(0);
		const next = patchLinkInInlines(nodes, 0, 4, link('', 'https://y.test', null))!;
		expect(next[0]).toMatchObject({ type: 'link', referenceLabel: 's', href: 'https://y.test' });
		expect(linkEditPatchFromNode(nodes[0] as never)).toEqual({ label: '', href: 'https://x.test', title: null });
	});

	it.each<[string, string, number, number, LinkEditPatch]>([
		['a range wider than the link', 'see [site](https://x.test) now', 3, 8, link('a', 'https://y.test')],
		['a range inside the link', 'see [site](https://x.test) now', 5, 8, link('a', 'https://y.test')],
		['plain text', 'just words', 0, 4, link('a', 'https://y.test')],
		['a script address', '[a](https://x.test)', 0, 1, link('a', 'javascript:alert(1)')],
		['a data address', '[a](https://x.test)', 0, 1, link('a', 'DATA:text/html,x')],
		['a protocol-relative address', '[a](https://x.test)', 0, 1, link('a', '//evil.test/')]
	])('refuses %s', (_name, md, start, end, patch) => {
		expect(patchLinkInInlines(buildDetachedInlines(md), start, end, patch)).toBe(null);
	});

	it('unlinks a link to its label nodes and an autolink to its address', () => {
		expect(serializeInlineNodes(unlinkLinkInInlines(buildDetachedInlines('a [**b**](https://x.test) c'), 2, 3)!)).toBe('a **b** c');
		expect(serializeInlineNodes(unlinkLinkInInlines(buildDetachedInlines('<https://a.test>'), 0, 14)!)).toBe('https://a.test');
		expect(unlinkLinkInInlines(buildDetachedInlines('![p](p.png)'), 0, 1)).toBe(null);
		expect(editableLinkNodeAtPlainRange(buildDetachedInlines('x [y](z)'), 2, 3)?.type).toBe('link');
	});
});

describe('image patches and the image form', () => {
	it.each<[string, string, ImageEditPatch, string]>([
		['a new address and title keep the alt text', '![cat](a.png)', image('b.png', null, null, 'Tip'), '![cat](b.png "Tip")'],
		['a centred custom width', '![cat](a.png)', image('a.png', 240, 'center'), '![cat|:240:](a.png)'],
		['full width drops the alignment', '![cat|:240](a.png)', image('a.png', 'full', 'left'), '![cat|-1](a.png)'],
		['the default drops width and alignment', '![cat|240:](a.png)', image('a.png'), '![cat](a.png)']
	])('%s', (_name, md, patch, want) => {
		expect(serializeInlineNodes(patchImageInInlines(buildDetachedInlines(md), 0, 3, patch)!)).toBe(want);
	});

	it('refuses an unsafe address and a range that is not one image', () => {
		expect(patchImageInInlines(buildDetachedInlines('![cat](a.png)'), 0, 3, image('javascript:x'))).toBe(null);
		expect(patchImageInInlines(buildDetachedInlines('x ![cat](a.png)'), 0, 3, image('b.png'))).toBe(null);
	});

	const form = (o: Partial<ImageFormState>): ImageFormState => ({ href: 'a.png', title: '', widthMode: 'default', widthPx: '200', align: 'inline', ...o });
	it.each<[string, ImageFormState, ImageEditPatch | null]>([
		['a custom width of abc saves nothing', form({ widthMode: 'custom', widthPx: 'abc' }), null],
		['a custom width of 0 saves nothing', form({ widthMode: 'custom', widthPx: '0' }), null],
		['a custom width of 12.5 saves nothing', form({ widthMode: 'custom', widthPx: '12.5' }), null],
		['an empty address saves nothing', form({ href: '  ' }), null],
		['240 and Center', form({ widthMode: 'custom', widthPx: '240', align: 'center', title: ' T ' }), image('a.png', 240, 'center', 'T')],
		['full width has no alignment', form({ widthMode: 'full', align: 'right' }), image('a.png', 'full', null)],
		['the default has no width', form({ href: ' b.png ', align: 'left' }), image('b.png')]
	])('%s', (_name, f, want) => {
		expect(imageEditPatchFromForm(f)).toEqual(want);
	});

	it.each<[ImageEditPatch, Partial<ImageFormState>]>([
		[image('a.png', 'full'), { widthMode: 'full', widthPx: '200', align: 'inline' }],
		[image('a.png', 320, 'right', 'T'), { widthMode: 'custom', widthPx: '320', align: 'right', title: 'T' }],
		[image('a.png'), { widthMode: 'default', widthPx: '200', align: 'inline' }]
	])('starts the form from %j', (patch, want) => {
		expect(imageFormStateFromPatch(patch)).toMatchObject(want);
	});
});

const NOTE = 'Intro [site](https://x.test) end\n\n## See [docs](https://d.test)\n\n- item [l](https://l.test)\n    - deep ![p](p.png)\n\n> quote <https://q.test>\n>\n> > inner [i](i.md)\n\n> [!note] C\n> [c](https://c.test)\n\nOutro\n';

function editor(): MarkdownEditor {
	const e = new MarkdownEditor();
	e.setSource(NOTE);
	return e;
}
function idOf(e: MarkdownEditor, text: string): string {
	let found = '';
	const walk = (bs: typeof e.document.blocks) => {
		for (const b of bs) {
			if (!found && b.inlines && serializeInlineNodes(b.inlines).includes(text)) found = b.id;
			if (b.children) walk(b.children);
		}
	};
	walk(e.document.blocks);
	return found;
}

describe('link and image edits through the editor', () => {
	it.each<[string, (e: MarkdownEditor) => boolean, string, string, number]>([
		['a root paragraph link', (e) => e.applyInlineLinkEditAtBlock(idOf(e, '[site]'), 6, 10, link('home', 'https://y.test')), 'Intro [site](https://x.test) end', 'Intro [home](https://y.test) end', 6],
		['a heading link', (e) => e.applyInlineLinkEditAtBlock(idOf(e, '[docs]'), 4, 8, link('Guide', 'https://g.test')), '## See [docs](https://d.test)', '## See [Guide](https://g.test)', 4],
		['a heading unlink', (e) => e.applyInlineLinkUnlinkAtBlock(idOf(e, '[docs]'), 4, 8), '## See [docs](https://d.test)', '## See docs', 4],
		['a list item link', (e) => e.applyInlineLinkEditAtBlock(idOf(e, '[l]'), 5, 6, link('longer', 'https://l.test')), '- item [l](https://l.test)', '- item [longer](https://l.test)', 6],
		['a nested list item image', (e) => e.applyInlineImageEditAtBlock(idOf(e, '![p]'), 5, 6, image('q.png', 120)), '    - deep ![p](p.png)', '    - deep ![p|120](q.png)', 6],
		['a list item unlink', (e) => e.applyInlineLinkUnlinkAtBlock(idOf(e, '[l]'), 5, 6), '- item [l](https://l.test)', '- item l', 5],
		['a quote autolink', (e) => e.applyInlineLinkEditAtBlock(idOf(e, '<https://q.test>'), 6, 20, link('', 'https://r.test')), '> quote <https://q.test>', '> quote <https://r.test>', 20],
		['an inner quote link', (e) => e.applyInlineLinkEditAtBlock(idOf(e, '[i]'), 6, 7, link('', 'j.md')), '> > inner [i](i.md)', '> > inner [i](j.md)', 7],
		['a callout line unlink', (e) => e.applyInlineLinkUnlinkAtBlock(idOf(e, '[c]'), 0, 1), '> [c](https://c.test)', '> c', 0]
	])('%s changes only its line and keeps the caret in the block', (_name, run, before, after, caret) => {
		const e = editor();
		expect(run(e)).toBe(true);
		expect(e.error).toBe(null);
		expect(e.source).toBe(NOTE.replace(before, after));
		expect(e.documentSelection?.plain).toEqual({ start: caret, end: caret });
		expect(e.undo()).toBe(true);
		expect(e.source).toBe(NOTE);
	});

	it.each<[string, (e: MarkdownEditor) => boolean, string | null]>([
		['a range that is not one link', (e) => e.applyInlineLinkEditAtBlock(idOf(e, '[site]'), 5, 10, link('a', 'https://y.test')), 'Could not update link.'],
		['an image edit on a link', (e) => e.applyInlineImageEditAtBlock(idOf(e, '[site]'), 6, 10, image('a.png')), 'Could not update image.'],
		['an unsafe address', (e) => e.applyInlineLinkEditAtBlock(idOf(e, '[site]'), 6, 10, link('x', 'vbscript:x')), 'Could not update link.'],
		['a list row that is not one link', (e) => e.applyInlineLinkUnlinkAtBlock(idOf(e, '[l]'), 0, 4), 'Could not update link.'],
		['an image edit on a link in a callout', (e) => e.applyInlineImageEditAtBlock(idOf(e, '[c]'), 0, 1, image('a.png')), 'Could not update image.'],
		['a table cell address outside a table', (e) => e.applyInlineLinkUnlinkAtBlock(idOf(e, '[site]'), 6, 10, { row: 0, col: 0 }), null],
		['an unknown block', (e) => e.applyInlineLinkUnlinkAtBlock('nope', 0, 1), null]
	])('refuses %s and changes nothing', (_name, run, message) => {
		const e = editor();
		expect(run(e)).toBe(false);
		expect(e.error).toBe(message);
		expect(e.source).toBe(NOTE);
	});

	it('refuses every edit when read-only', () => {
		const e = editor();
		e.setReadonly(true);
		expect(e.applyInlineLinkEditAtBlock(idOf(e, '[site]'), 6, 10, link('home', 'https://y.test'))).toBe(false);
		expect(e.applyInlineLinkUnlinkAtBlock(idOf(e, '[l]'), 5, 6)).toBe(false);
		expect(e.source).toBe(NOTE);
	});
});
