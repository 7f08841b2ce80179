// A long note's first screen of blocks is drawn before the rest is read; the rest follows in idle
// time, and anything a person does first reads it at once, so every edit sees the whole note and
// the saved text is the loaded one.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { FIRST_SCREEN_BLOCKS, MarkdownEditor } from './markdown-editor.svelte';
import { PARTIAL_READING_REST, ReparseCoordinator, readDocument, stepWarnings } from '../reparse/coordinator';
import type { EditorBlock } from '../model/types';

afterEach(cleanup);

// Every kind of block, again and again, past the size a note is read a part at a time at.
const PARTS = [
	'# Heading {n}\n\n',
	'A paragraph {n} with **bold** and a [link][ref].\n\n',
	'- item {n}\n  - nested {n}\n- [ ] task {n}\n\n',
	'1. first {n}\n2. second {n}\n\n',
	'> quoted {n}\n> more {n}\n\n',
	'```js\nconst a = {n};\n\n```\n\n',
	'| a | b |\n| --- | --- |\n| {n} | x |\n\n',
	'> [!note] Callout {n}\n> body {n}\n\n',
	'---\n\n',
	'<div>html {n}</div>\n\n',
	'line one {n}\nline two {n}  \nsoft {n}\n\n'
];
function longNote(minLength: number): string {
	let text = '---\ntitle: Long\n---\n\n';
	for (let n = 0; text.length < minLength; n++) text += PARTS[n % PARTS.length].replaceAll('{n}', String(n));
	return text + '[ref]: https://example.com\n';
}

// A block's shape and place, without its id.
const shape = (blocks: EditorBlock[]) => JSON.stringify(blocks, (k, v) => (k === 'id' ? undefined : v));

// One run of lines with no blank line between, some continued by a soft break, one indented by a tab.
const oneRun = (lines: number) =>
	'\tindented first\n' + Array.from({ length: lines }, (_, i) => (i % 7 === 3 ? `soft ${i}  ` : `line ${i} of one run with words enough`)).join('\n') + '\n';

describe('reading a long note a part at a time', () => {
	it.each([
		['every kind of block', longNote(PARTIAL_READING_REST * 3)],
		['one run of thousands of lines', oneRun(6000)]
	])('shows the whole reading\'s first blocks of %s, then hands over the whole reading with those very blocks first', (_name, note) => {
		const whole = readDocument(note, 'n.md');
		const c = new ReparseCoordinator();
		const first = c.beginReading(note, 'n.md', FIRST_SCREEN_BLOCKS);
		expect(c.readingRest).toBe(true);
		expect(first.blocks.length).toBeGreaterThanOrEqual(FIRST_SCREEN_BLOCKS);
		expect(first.blocks.length).toBeLessThan(whole.blocks.length);
		expect(shape(first.blocks)).toBe(shape(whole.blocks.slice(0, first.blocks.length)));
		// A step at a time, as idle time gives them.
		let steps = 0;
		let doc = null;
		while (!doc) {
			let reads = 0;
			doc = c.continueReading(() => ++reads >= 5);
			steps++;
		}
		expect(steps).toBeGreaterThan(3);
		expect(c.readingRest).toBe(false);
		expect(doc.source).toBe(note);
		expect(shape(doc.blocks)).toBe(shape(whole.blocks));
		expect(doc.blocks.slice(0, first.blocks.length)).toEqual(first.blocks);
		expect(doc.renderBlocks.slice(0, first.blocks.length)).toEqual(first.renderBlocks);
		expect(new Set(doc.blocks.map((b) => b.id)).size).toBe(doc.blocks.length);
		expect(doc.parseWarnings).toEqual(whole.parseWarnings);
	});

	it.each([
		['a note with little after its first screen', longNote(PARTIAL_READING_REST / 2)],
		['a run of lines with little after its first screen', oneRun(500)],
		['a note of few blocks', 'one\n\n' + 'x'.repeat(PARTIAL_READING_REST * 2) + '\n']
	])('reads %s whole', (_name, text) => {
		const c = new ReparseCoordinator();
		const doc = c.beginReading(text, null, FIRST_SCREEN_BLOCKS);
		expect(c.readingRest).toBe(false);
		expect(shape(doc.blocks)).toBe(shape(readDocument(text).blocks));
	});

	// A text set over one already drawn (its host handing back an edit, another editor's change) keeps
	// the ids of the blocks it did not change: a row whose block got a new id is drawn again, and a
	// click on it between its press and release is lost, with the typing after it.
	it.each([
		['over a whole reading', (c: ReparseCoordinator, text: string) => void c.reparse(text, 'n.md')],
		['over a reading a part at a time, its rest read', (c: ReparseCoordinator, text: string) => {
			c.beginReading(text, 'n.md', FIRST_SCREEN_BLOCKS);
			while (!c.continueReading(() => true));
		}],
		['over a reading a part at a time, its rest not read yet', (c: ReparseCoordinator, text: string) => void c.beginReading(text, 'n.md', FIRST_SCREEN_BLOCKS)]
	])('a new text set %s keeps the ids of every unchanged block', (name, read) => {
		// A text of its own: no other editor's reading of it is taken.
		const text = `${name}\n\n${oneRun(6000)}`;
		const c = new ReparseCoordinator();
		read(c, text);
		const before = c.readingRest ? null : c.current!.blocks.map((b) => b.id);
		const shownBefore = c.current!.blocks.map((b) => b.id);
		const doc = c.beginReading('At once: ' + text, 'n.md', FIRST_SCREEN_BLOCKS);
		expect(c.readingRest).toBe(false);
		const ids = doc.blocks.map((b) => b.id);
		expect(ids.slice(1, shownBefore.length)).toEqual(shownBefore.slice(1));
		if (before) expect(ids.slice(1)).toEqual(before.slice(1));
		expect(shape(doc.blocks)).toBe(shape(readDocument('At once: ' + text, 'n.md').blocks));
	});

	// Two editors of one note (a tab and a preview) loading it while it is read: each takes the
	// other's later readings, which must not change the ids of the blocks it did not change.
	it.each([
		['the first to load reads the rest', (a: ReparseCoordinator, b: ReparseCoordinator) => [a, b]],
		['the second to load reads the rest', (a: ReparseCoordinator, b: ReparseCoordinator) => [b, a]]
	])('two editors loading a long note while it is read give its blocks the same ids when %s', (name, order) => {
		const text = `${name}\n\n${oneRun(6000)}`;
		const a = new ReparseCoordinator();
		const b = new ReparseCoordinator();
		a.beginReading(text, 'n.md', FIRST_SCREEN_BLOCKS);
		b.beginReading(text, 'n.md', FIRST_SCREEN_BLOCKS);
		for (const c of order(a, b)) while (!c.continueReading(() => true));
		const ids = (c: ReparseCoordinator) => c.current!.blocks.map((x) => x.id);
		expect(ids(b)).toEqual(ids(a));
		const before = ids(a);
		// The other editor reads an edit first; this one takes its reading.
		b.reparse('At once: ' + text, 'n.md');
		a.reparse('At once: ' + text, 'n.md');
		expect(a.lastMode).toBe('shared');
		expect(ids(a).slice(1)).toEqual(before.slice(1));
	});

	const note = longNote(PARTIAL_READING_REST * 3);

	it('reads the rest before an edit: a change past the first screen reads as in a whole note', () => {
		const editor = new MarkdownEditor();
		editor.setSource(note, { fileName: 'n.md', firstScreenFirst: true });
		expect(editor.readingRest).toBe(true);
		const at = note.lastIndexOf('line two');
		expect(editor.commitSourceEdit({ ok: true, source: note.slice(0, at) + 'changed ' + note.slice(at), selection: { anchor: at, focus: at } })).toBe(true);
		expect(editor.readingRest).toBe(false);
		expect(shape(editor.document.blocks)).toBe(shape(readDocument(editor.source, 'n.md').blocks));
		expect(editor.source).toBe(note.slice(0, at) + 'changed ' + note.slice(at));
	});

	// The warnings come from the reading itself, shared by every editor taking it, whether asked for
	// before or after the rest is read: they are the whole text's, lines past the first screen included.
	it.each([
		['before the rest is read', false, 0],
		['after the rest is read', true, 0],
		['part way a step at a time, then the rest read', true, 200]
	])('gives the whole text\'s warnings when asked %s', (name, readRest, steps) => {
		const note = `${name}\n\n${longNote(PARTIAL_READING_REST * 3)}+++ Open toggle\n\n{{block:x}}\n\n\`\`\`js\nunclosed\n`;
		const whole = readDocument(note, 'n.md').parseWarnings;
		expect(whole.length).toBe(3);
		const [a, b] = [new ReparseCoordinator(), new ReparseCoordinator()];
		const first = a.beginReading(note, 'n.md', FIRST_SCREEN_BLOCKS);
		const other = b.beginReading(note, 'n.md', FIRST_SCREEN_BLOCKS);
		expect(a.readingRest && b.readingRest).toBe(true);
		// Working the warnings out reads on in the reading the rest is taken from.
		for (let i = 0; i < steps; i++) expect(stepWarnings(first, () => true)).toBe(false);
		if (readRest) {
			const doc = a.continueReading(() => false)!;
			expect(doc.parseWarnings).toEqual(whole);
		} else expect(first.parseWarnings).toEqual(whole);
		expect(other.parseWarnings).toBe(first.parseWarnings);
		const rest = b.continueReading(() => false)!;
		expect(shape(rest.blocks)).toBe(shape(readDocument(note, 'n.md').blocks));
		expect(rest.parseWarnings).toBe(first.parseWarnings);
	});
});

describe('the editor over a long note', () => {
	const note = longNote(PARTIAL_READING_REST * 3);

	it('draws the first screen, tells no change, and draws the rest once idle', async () => {
		const changes: string[] = [];
		const view = render(ScrivetEditor, { value: note, fileName: 'n.md', onchange: (s: string) => changes.push(s) });
		const root = view.container.querySelector('[data-scrivet-editor]')!;
		expect(root.hasAttribute('data-reading-rest')).toBe(true);
		expect(view.container.textContent).toContain('Heading 0');
		await expect.poll(() => root.hasAttribute('data-reading-rest'), { timeout: 20_000 }).toBe(false);
		// The last block's text is drawn (as a row or in a stand-in).
		expect(view.container.textContent).toContain('soft ');
		expect(changes).toEqual([]);
	});

	it('reads the rest in short steps however long the idle period, so a reply or a click waits little', async () => {
		const idle: ((deadline: { timeRemaining(): number }) => void)[] = [];
		vi.stubGlobal('requestIdleCallback', (run: (deadline: { timeRemaining(): number }) => void) => idle.push(run));
		vi.stubGlobal('cancelIdleCallback', () => {});
		let now = 0;
		const clock = vi.spyOn(performance, 'now').mockImplementation(() => (now += 1));
		try {
			const view = render(ScrivetEditor, { value: note, fileName: 'n.md' });
			const root = view.container.querySelector('[data-scrivet-editor]')!;
			expect(idle).toHaveLength(1);
			idle.shift()!({ timeRemaining: () => 50 });
			await tick();
			expect(root.hasAttribute('data-reading-rest')).toBe(true);
			expect(idle).toHaveLength(1);
		} finally {
			cleanup();
			clock.mockRestore();
			vi.unstubAllGlobals();
		}
	});

	it.each([
		['a key', (el: Element) => fireEvent.keyDown(el, { key: 'x' })],
		['a click', (el: Element) => fireEvent.pointerDown(el)],
		['a paste', (el: Element) => fireEvent.paste(el)]
	])('reads the rest at once at %s, and saves the text it loaded', async (_name, act) => {
		let embedder: { prepareForSave(): string } | undefined;
		const view = render(ScrivetEditor, {
			value: note,
			fileName: 'n.md',
			get embedder() {
				return embedder as never;
			},
			set embedder(e) {
				embedder = e;
			}
		});
		const root = view.container.querySelector('[data-scrivet-editor]')!;
		const row = view.container.querySelector('[role="textbox"]')!;
		expect(root.hasAttribute('data-reading-rest')).toBe(true);
		await act(row);
		await tick();
		expect(root.hasAttribute('data-reading-rest')).toBe(false);
		expect(embedder?.prepareForSave()).toBe(note);
	});
});
