// Backslash escapes and character references in a block being edited: each shows its character and is
// saved as typed, key by key with frames between.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { frames, typeKeys } from './typed-keys';
import { setCaretPlainOffset, setPlainSelectionRange } from './plain-offsets';
import { readDocument } from '../reparse/coordinator';
import { serializeInlineNodes } from '../writer/inline-writer';
import { applyBeforeInput, mergeDraft } from './inline-surface.svelte';
import type { InlineNode } from '../model/types';

afterEach(cleanup);

const NOTE = 'Notes\n\nTom &amp; Jerry &copy; 2024 &#35;1 \\*not\\* a\\\\b &bogus;\n\n- item \\_x\\_ &lt;tag&gt; &notit;\n';

/** Opens the note, focuses the row holding `find`, puts the caret at `caret` (its end by default) and types. */
async function typeInto(value: string, find: string, keys: string[], caret?: number): Promise<{ row: HTMLElement; saved: () => string | undefined }> {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	const rows = [...container.querySelectorAll<HTMLElement>('[role="textbox"]')];
	const row = find === '' ? rows[rows.length - 1] : rows.find((r) => r.textContent!.includes(find))!;
	row.focus();
	await fireEvent.focus(row);
	setCaretPlainOffset(row, caret ?? Number.MAX_SAFE_INTEGER);
	await typeKeys(keys);
	return { row, saved: () => changes.at(-1) };
}

describe('a note holding escapes and references', () => {
	it('shows their characters in every row, the one being edited too', async () => {
		const { container } = render(ScrivetEditor, { value: NOTE });
		const rows = [...container.querySelectorAll<HTMLElement>('[role="textbox"]')].map((r) => r.textContent);
		expect(rows).toContain('Tom & Jerry © 2024 #1 *not* a\\b &bogus;');
		expect(rows).toContain('item _x_ <tag> &notit;');
		const row = [...container.querySelectorAll<HTMLElement>('[role="textbox"]')].find((r) => r.textContent!.startsWith('Tom'))!;
		row.focus();
		await fireEvent.focus(row);
		await frames();
		expect(row.textContent).toBe('Tom & Jerry © 2024 #1 *not* a\\b &bogus;');
		expect(row.querySelector('em')).toBeNull();
	});

	it.each([
		['a word typed at the end of the paragraph', 'Jerry', [' end'], undefined, 'Tom &amp; Jerry &copy; 2024 &#35;1 \\*not\\* a\\\\b &bogus; end'],
		['a word typed in the list item', 'item', [' more'], undefined, '- item \\_x\\_ &lt;tag&gt; &notit; more'],
		['one Backspace after "&" (the whole reference goes)', 'Jerry', ['Backspace', 'and'], 9, 'Tom and Jerry &copy; 2024 &#35;1 \\*not\\* a\\\\b &bogus;'],
		['one Backspace after an escaped "*"', 'Jerry', ['Backspace', '+'], 42, 'Tom &amp; Jerry &copy; 2024 &#35;1 \\*not+ a\\\\b &bogus;']
	])('saves the rest byte for byte after %s', async (_name, find, keys, caret, line) => {
		const { saved } = await typeInto(NOTE, find, keys, caret);
		(document.activeElement as HTMLElement).blur();
		const lines = NOTE.split('\n');
		const at = lines.findIndex((l) => l.includes(find));
		lines[at] = line;
		await waitFor(() => expect(saved()).toBe(lines.join('\n')));
	});

	it.each([
		['an escaped asterisk', ['Say \\*hi\\*'], 'Say *hi*', 'Say \\*hi\\*'],
		['references', ['A &amp; B &copy; &#35;'], 'A & B © #', 'A &amp; B &copy; &#35;'],
		['an escaped backslash', ['a\\\\b'], 'a\\b', 'a\\\\b'],
		['an escape inside a bold word', ['**x\\*y** z'], 'x*y z', '**x\\*y** z'],
		['a half-typed reference ended later', ['&amp x', 'Backspace', 'Backspace', ';'], '&', '&amp;']
	])('typing %s saves it as typed and shows the characters', async (_name, keys, shown, typed) => {
		const { row, saved } = await typeInto('Notes\n\n \n', '', keys);
		expect(row.textContent).toBe(shown);
		(document.activeElement as HTMLElement).blur();
		await waitFor(() => expect(saved()).toBe(`Notes\n\n${typed}\n`));
	});

	it('copies what the selection shows', async () => {
		const { row } = await typeInto(NOTE, 'Jerry', []);
		setPlainSelectionRange(row, 0, 22);
		let copied = '';
		const e = new Event('copy', { bubbles: true, cancelable: true }) as ClipboardEvent;
		Object.defineProperty(e, 'clipboardData', { value: { setData: (_t: string, v: string) => (copied = v) } });
		row.dispatchEvent(e);
		expect(copied).toBe('Tom & Jerry ©');
	});

	it('splits a list item between two references with Enter, keeping both', async () => {
		const { saved } = await typeInto('- a &amp; b &copy; c\n', 'a &', ['Enter'], 10);
		(document.activeElement as HTMLElement).blur();
		await waitFor(() => expect(saved()).toBe('- a &amp; b \n- &copy; c\n'));
	});
});

describe('the draft of a row', () => {
	const nodesOf = (src: string): InlineNode[] => readDocument(src).blocks[0].inlines!;

	it('reads a typed escape as one character, the caret after it', () => {
		let draft: InlineNode[] = [];
		let caret = 0;
		for (const ch of 'a\\*') {
			const next = applyBeforeInput(draft, { start: caret, end: caret }, 'insertText', ch)!;
			const merged = mergeDraft(next.nodes, { start: next.caret, end: next.caret });
			draft = merged?.nodes ?? next.nodes;
			caret = merged?.range.end ?? next.caret;
		}
		expect(draft.map((n) => n.type)).toEqual(['text', 'charRef']);
		expect(serializeInlineNodes(draft)).toBe('a\\*');
		expect(caret).toBe(3);
	});

	it.each([
		['Backspace after a reference', 'x &copy; y', 'deleteContentBackward', 8, 'x  y'],
		['Delete before a reference', 'x &copy; y', 'deleteContentForward', 2, 'x  y'],
		['a selection ending inside a reference', 'x &copy; y', 'deleteContentBackward', [0, 4] as const, ' y']
	])('%s removes the whole of it', (_name, src, inputType, at, left) => {
		const [start, end] = typeof at === 'number' ? [at, at] : at;
		const out = applyBeforeInput(nodesOf(src), { start, end }, inputType, null)!;
		expect(serializeInlineNodes(out.nodes)).toBe(left);
	});
});
