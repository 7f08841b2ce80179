import { describe, expect, it } from 'vitest';
import { MarkdownEditor } from '../markdown-editor.svelte';
import { FocusCoordinator } from '../focus-coordinator.svelte';
import { registeredBlockSpecs } from '../../block-specs/registry';
import type { InlineNode } from '../../model/types';
import {
	checkInlineMenus,
	detectInlineIconSession,
	detectSlashSession,
	detectWikiLinkSession,
	inlineIconAutocompleteRangeIsExcluded,
	InlineMenuSession,
	SLASH_MENU_LABEL,
	WIKI_LINK_MENU_LABEL,
	openInlineIconPicker,
	type InlineMenuSurface
} from './inline-menu-session.svelte';

const SPECS = () => registeredBlockSpecs().map((s) => s.commands);

function editorFor(source: string): MarkdownEditor {
	const focus = new FocusCoordinator(() => {});
	const editor = new MarkdownEditor(focus);
	focus.attach(editor);
	editor.setSource(source);
	return editor;
}

/** A surface over a plain text whose replacements are recorded and applied to the text. */
function surfaceOf(blockId: string, text: string, caret = text.length, nodes: InlineNode[] = []) {
	const edits: { start: number; end: number; insert: string; caret: number }[] = [];
	const s: InlineMenuSurface = {
		blockId,
		blockType: 'paragraph',
		element: null,
		focused: true,
		text,
		caret,
		nodes,
		replace: (start, end, insert, at) => {
			const next = s.text.slice(0, start) + insert + s.text.slice(end);
			const c = at ? at(next.length) : start + insert.length;
			edits.push({ start, end, insert, caret: c });
			s.text = next;
			s.caret = c;
		},
		commit: () => {},
		caretRect: () => null
	};
	return { s, edits };
}

const blockByText = (editor: MarkdownEditor, text: string): string => {
	let id = '';
	const walk = (bs: typeof editor.document.blocks) => bs.forEach((b) => (b.inlines?.some((n) => 'text' in n && n.text === text) ? (id ||= b.id) : walk(b.children ?? [])));
	walk(editor.document.blocks);
	return id;
};

describe('the slash menu', () => {
	it.each([
		['at the start of the text', '/head', 5, { queryStart: 0, query: 'head' }],
		['after other text on the line', 'say /head', 9, null],
		['at the start of a second line', 'first\n/ta', 9, { queryStart: 6, query: 'ta' }],
		['a space ends the run', '/head more', 10, null],
		['the caret before the slash', '/head', 0, null]
	])('%s', (_name, text, caret, want) => {
		expect(detectSlashSession(text, caret)).toEqual(want);
	});

	it.each([
		['a root paragraph', 'para', true],
		['a list item', 'item', false],
		['a quote', 'quoted', false],
		['a paragraph inside a toggle', 'nested', false],
		['a paragraph in a column lane', 'lane', true]
	])('opens in %s: %s', (_name, text, opens) => {
		const editor = editorFor('para\n\n- item\n\n+++ T\nnested\n+++\n\n> quoted\n\n<columns>\n\t<column>\n\tlane\n\t</column>\n\t<column>\n\tother\n\t</column>\n</columns>\n');
		const id = blockByText(editor, text);
		expect(id).not.toBe('');
		const session = new InlineMenuSession();
		const { s } = surfaceOf(id, `/`, 1);
		checkInlineMenus(editor, s, SPECS(), session);
		expect(session.active).toBe(opens);
		if (!opens) return;
		expect(session.ariaLabel).toBe(SLASH_MENU_LABEL);
		expect(session.searchMode).toBe('trigger');
		// Sections in order: text commands (headings) come before the block ones.
		const labels = session.options.map((o) => o.label);
		expect(labels.indexOf('Heading 1')).toBeLessThan(labels.indexOf('Table'));
		session.query = 'tab';
		expect(session.shownOptions().map((o) => o.label)).toContain('Table');
	});

	it('a choice removes the slash and query and runs the command on the block', () => {
		const editor = editorFor('intro\n\n/tab\n\nend\n');
		const id = blockByText(editor, '/tab');
		const session = new InlineMenuSession();
		const { s, edits } = surfaceOf(id, '/tab');
		checkInlineMenus(editor, s, SPECS(), session);
		expect(session.key).toBe(`${id}:slash:0`);
		// The surface's own commit of the emptied text, as the real surface does it.
		const realReplace = s.replace;
		s.replace = (a, b, c, d) => {
			realReplace(a, b, c, d);
			editor.commitInlineDraftAtBlock(id, [], 0);
		};
		session.onSelect?.('turnIntoTableFromParagraph');
		expect(edits).toEqual([{ start: 0, end: 4, insert: '', caret: 0 }]);
		expect(session.active).toBe(false);
		expect(editor.document.blocks.map((b) => b.type)).toEqual(['paragraph', 'table', 'paragraph']);
		// The caret is asked into the header's first cell of the new table.
		const focus = editor.focus as FocusCoordinator;
		expect([focus.pendingFocusBlockId, focus.pendingFocusTableCell]).toEqual([editor.document.blocks[1].id, { row: -1, col: 0 }]);
	});

	it('offers Paragraph and Image, and shows icons for them and for Bullet list, HTML and Table', () => {
		const editor = editorFor('para\n');
		const session = new InlineMenuSession();
		checkInlineMenus(editor, surfaceOf(editor.document.blocks[0].id, '/', 1).s, SPECS(), session);
		const icons = Object.fromEntries(session.options.map((o) => [o.label, o.icon ?? null]));
		for (const label of ['Paragraph', 'Image', 'Bullet list', 'HTML', 'Table']) expect(icons[label], label).toMatch(/^brenmoor-mono:/);
	});
});

describe('wiki-link completion', () => {
	const hooks = { searchWikiLinkTargets: (q: string) => [{ id: 'c1', label: `Project ${q}`, target: 'Projects/Plan', subtitle: 'Projects' }] };

	it.each([
		['[[proj', { queryStart: 0, query: 'proj', embed: false }],
		['see ![[proj', { queryStart: 4, query: 'proj', embed: true }],
		['[[done]] and more', null],
		['[[two\nlines', null]
	])('%s', (text, want) => {
		expect(detectWikiLinkSession(text, text.length)).toEqual(want);
	});

	it.each([
		['go [[proj', '', 'go [[Projects/Plan]] '],
		['go ![[proj', '', 'go ![[Projects/Plan]] '],
		['go [[proj', 'tail', 'go [[Projects/Plan]] tail'],
		// A space already after the caret is the link's space: the caret goes after it.
		['go [[proj', ' tail', 'go [[Projects/Plan]] tail'],
		['go ![[proj', ' tail', 'go ![[Projects/Plan]] tail']
	])('"%s" before "%s": the host candidates; a choice makes "%s", the caret after the space', (typed, after, shown) => {
		const editor = editorFor('x\n');
		editor.setWikiLinkHooks(hooks);
		const id = editor.document.blocks[0].id;
		const session = new InlineMenuSession();
		const { s } = surfaceOf(id, typed + after, typed.length);
		checkInlineMenus(editor, s, SPECS(), session);
		expect(session.ariaLabel).toBe(WIKI_LINK_MENU_LABEL);
		expect(session.options).toEqual([{ value: 'c1', label: 'Project proj', description: 'Projects' }]);
		session.onSelect?.('c1');
		expect(s.text).toBe(shown);
		expect(s.caret).toBe(shown.length - after.trimStart().length);
		expect(session.active).toBe(false);
	});

	it('wins over the slash menu', () => {
		const editor = editorFor('x\n');
		editor.setWikiLinkHooks(hooks);
		const session = new InlineMenuSession();
		checkInlineMenus(editor, surfaceOf(editor.document.blocks[0].id, '/[[p').s, SPECS(), session);
		expect(session.kind).toBe('wikiLink');
	});
});

describe('the inline icon picker', () => {
	const code = (text: string): InlineNode => ({ type: 'code', text, sourceRange: { start: 0, end: 0, startLine: 0, endLine: 0 } });
	const text = (t: string): InlineNode => ({ type: 'text', text: t, sourceRange: { start: 0, end: 0, startLine: 0, endLine: 0 } });

	it.each([
		['after a space', 'a :sm', { start: 2, query: 'sm' }],
		['at the start', ':brenmoor-mono:st', { start: 0, query: 'brenmoor-mono:st' }],
		['right after a letter', 'a:sm', null],
		['an upper-case query', 'a :Sm', null]
	])('%s', (_name, t, want) => {
		expect(detectInlineIconSession(t, t.length)).toEqual(want);
	});

	it('opens the host picker in insert mode, not inside inline code; a choice writes the token', () => {
		const editor = editorFor('x\n');
		const requests: { mode: string; query: string; select(i: string): void }[] = [];
		editor.setInlineIconHooks({ openPicker: (r: (typeof requests)[number]) => void requests.push(r) });
		const id = editor.document.blocks[0].id;
		expect(inlineIconAutocompleteRangeIsExcluded([text('a '), code(':sm')], 2, 5)).toBe(true);
		checkInlineMenus(editor, surfaceOf(id, 'a :sm', 5, [text('a '), code(':sm')]).s, SPECS(), new InlineMenuSession());
		expect(requests).toEqual([]);
		const { s } = surfaceOf(id, 'hi :sm end', 6, [text('hi :sm end')]);
		checkInlineMenus(editor, s, SPECS(), new InlineMenuSession());
		expect(requests.map((r) => [r.mode, r.query])).toEqual([['insert', 'sm']]);
		requests[0].select('brenmoor-mono:star');
		expect(s.text).toBe('hi :brenmoor-mono:star: end');
		expect(s.caret).toBe('hi :brenmoor-mono:star:'.length);
	});

	it('in replace mode keeps the text when the same icon is chosen, and ignores a choice after the range was edited', () => {
		const editor = editorFor('x\n');
		const requests: { mode: string; query: string; currentIcon?: string; select(i: string): void; cancel(): void }[] = [];
		const cleanups: string[] = [];
		editor.setInlineIconHooks({ openPicker: (r: (typeof requests)[number]) => (requests.push(r), () => cleanups.push(r.query)) });
		const id = editor.document.blocks[0].id;
		const token = ':brenmoor-mono:star:';
		const { s, edits } = surfaceOf(id, `a ${token} b`, 0);
		openInlineIconPicker(editor, s, 'replace', 2, 2 + token.length, 'brenmoor-mono:star', 'brenmoor-mono:star');
		expect(requests[0]).toMatchObject({ mode: 'replace', query: 'brenmoor-mono:star', currentIcon: 'brenmoor-mono:star' });
		requests[0].select('brenmoor-mono:star');
		expect(s.text).toBe(`a ${token} b`);
		expect(edits.at(-1)?.caret).toBe(2 + token.length);
		expect(cleanups).toEqual(['brenmoor-mono:star']);

		openInlineIconPicker(editor, s, 'replace', 2, 2 + token.length, 'brenmoor-mono:star', 'brenmoor-mono:star');
		s.text = 'a :brenmoor-mono:stag: b';
		requests[1].select('brenmoor-mono:moon');
		expect(s.text).toBe('a :brenmoor-mono:stag: b');
		// A picker that throws ends the request.
		editor.setInlineIconHooks({ openPicker: () => { throw new Error('no picker'); } });
		expect(() => openInlineIconPicker(editor, s, 'insert', 0, 0, 'x')).not.toThrow();
	});
});
