// Keys typed while a line turns into another kind, before the page draws a frame: they land in the
// new block at the caret, in order, and the caret ends after them.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { plainOffsets, setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

const frame = () => new Promise((r) => requestAnimationFrame(r));

/** One key into whatever has the focus, then only what the same task runs (no frame). */
async function key(k: string): Promise<void> {
	const target = document.activeElement as HTMLElement;
	const down = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
	target.dispatchEvent(down);
	if (!down.defaultPrevented && k.length === 1) target.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: k, bubbles: true, cancelable: true }));
	await new Promise((r) => setTimeout(r, 0));
}

const typed = async (text: string) => {
	for (const k of text) await key(k);
};

it.each([
	['a heading shortcut', ['# Steps'], '# Steps', 'Heading'],
	['a list shortcut', ['- item one'], '- item one', 'List item'],
	['a numbered list shortcut', ['1. first'], '1. first', 'List item'],
	['Enter on a line begun with ">"', ['> said', 'Enter', 'twice'], '> said\n>\n> twice', 'Blockquote'],
	['Enter on a line begun with ">", then on two empty lines', ['> said', 'Enter', 'Enter', 'Enter', 'after'], '> said\n\nafter', 'Paragraph']
])('after %s the keys typed at once are in the new block, in order', async (_name, keys, saved, kind) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: 'Notes\n\n \n', onchange: (s: string) => changes.push(s) });
	const empty = container.querySelectorAll<HTMLElement>('[role="textbox"][aria-label="Paragraph"]')[1];
	empty.focus();
	await fireEvent.focus(empty);
	setCaretPlainOffset(empty, 0);
	for (const part of keys) await (part === 'Enter' ? key(part) : typed(part));
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
	const row = document.activeElement as HTMLElement;
	expect(row.getAttribute('aria-label')).toBe(kind);
	await frame();
	await frame();
	expect(plainOffsets(row)).toEqual({ start: row.textContent!.length, end: row.textContent!.length });
	await typed('!');
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}!\n`));
});
