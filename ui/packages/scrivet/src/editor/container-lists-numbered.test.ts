// A numbered list inside a quote, a callout or a toggle, after an item is moved, taken out or two
// of its lists are joined: the numbers shown, the saved note and another CommonMark reader's lists
// agree; a list the edit leaves whole keeps its bytes.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';
import { reader } from '../test-support/commonmark-reading';

afterEach(cleanup);

// Each container holding `lines` as its body (a quote's body lies after its first row).
const holders: [string, (lines: string[]) => string][] = [
	['quote', (lines) => ['> i', '>', ...lines.map((l) => (l ? `> ${l}` : '>'))].join('\n')],
	['callout', (lines) => ['> [!note] T', ...lines.map((l) => (l ? `> ${l}` : '>'))].join('\n')],
	['toggle', (lines) => ['+++ T', ...lines, '+++'].join('\n')]
];
type Act = { row: string; at: number; keys: string[] } | { grip: string; key: 'ArrowUp' | 'ArrowDown' };
// [action, body lines, what is done, body lines saved, the numbers shown after]
const actions: [string, string[], Act, string[], string[]][] = [
	['the last item moved up', ['1. a', '2. b', '3. c'], { grip: 'c', key: 'ArrowUp' }, ['1. a', '2. c', '3. b'], ['1.', '2.', '3.']],
	['the first item moved down', ['1. a', '2. b', '3. c'], { grip: 'a', key: 'ArrowDown' }, ['1. b', '2. a', '3. c'], ['1.', '2.', '3.']],
	// Backspace empties the row between two lists, and again takes it out: the lists join.
	['the row between two lists taken out', ['1. a', '', 'p', '', '1. b'], { row: 'p', at: 1, keys: ['Backspace', 'Backspace'] }, ['1. a', '2. b'], ['1.', '2.']],
	// Control: an item's text typed in leaves its list, numbered as the person wrote it, as it was.
	['a key typed in a list numbered 1. 1.', ['1. a', '1. b'], { row: 'b', at: 1, keys: ['!'] }, ['1. a', '1. b!'], ['1.', '1.']]
];
const cases = holders.flatMap(([h, wrap]) => actions.map(([name, body, act, saved, shown]) => [`${h}: ${name}`, wrap(body), act, wrap(saved), shown] as const));

/** The numbered lists another reader reads: each by its items' numbers as it shows them. */
const theirNumbers = (md: string) => [...reader.render(md).matchAll(/<ol(?: start="(\d+)")?>([\s\S]*?)<\/ol>/g)].map((m) => (m[2].match(/<li>/g) ?? []).map((_l, i) => `${Number(m[1] ?? 1) + i}.`));

it.each(cases)('%s', async (_name, note, act, saved, shown) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `Notes\n\n${note}\n`, onchange: (s: string) => changes.push(s) });
	const row = (text: string) => [...container.querySelectorAll<HTMLElement>('[role="textbox"]')].find((e) => e.textContent === text)!;
	if ('grip' in act) {
		const grip = row(act.grip).closest('.md-block-row')!.querySelector<HTMLElement>('[aria-label="Block actions"]')!;
		await fireEvent.keyDown(grip, { key: act.key, altKey: true, shiftKey: true });
	} else {
		const at = row(act.row);
		at.focus();
		await fireEvent.focus(at);
		setCaretPlainOffset(at, act.at);
		await typeKeys(act.keys);
		(document.activeElement as HTMLElement).blur();
	}
	await waitFor(() => expect(changes.at(-1)).toBe(`Notes\n\n${saved}\n`));
	await waitFor(() => expect([...container.querySelectorAll('.md-list-number')].map((e) => e.textContent)).toEqual(shown));
	// Another reader numbers a list from its first number on: the same numbers where the list was renumbered.
	if (shown.join() !== '1.,1.') expect(theirNumbers(changes.at(-1)!)).toEqual([shown]);
});

// An item emptied and taken out of a quote's list (Backspace twice) splits the list: the lists are
// saved apart for other readers too, as in a callout or a toggle.
it('an item emptied in a quote\'s list splits it for every reader', async () => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: 'Notes\n\n> i\n>\n> 1. a\n> 2. b\n> 3. c\n', onchange: (s: string) => changes.push(s) });
	const at = [...container.querySelectorAll<HTMLElement>('[role="textbox"]')].find((e) => e.textContent === 'b')!;
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, 1);
	await typeKeys(['Backspace', 'Backspace']);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe('Notes\n\n> i\n>\n> 1. a\n>\n>  \n>\n> <!-- -->\n>\n> 1. c\n'));
	expect([...container.querySelectorAll('.md-list-number')].map((e) => e.textContent)).toEqual(['1.', '1.']);
	expect(theirNumbers(changes.at(-1)!)).toEqual([['1.'], ['1.']]);
});
