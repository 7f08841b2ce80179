// A list edited in one item keeps the other items' lines as written: their bullets and how far their
// nested items sit in; an item added joins the list with its bullet.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { runSteps, stubTextMeasuring, type Step } from './typed-keys';
import { plainTextOf, setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);
beforeAll(stubTextMeasuring);

it.each<[string, string, Step[], string]>([
	['a "+" list', '+ a\n+ b', ['X'], '+ aX\n+ b'],
	['a "*" task list', '* [ ] one\n* [x] two', ['X'], '* [ ] oneX\n* [x] two'],
	['a nested list two spaces in', '- a\n  - nested\n- b', ['X'], '- aX\n  - nested\n- b'],
	['a "*" list in a quote, nested two spaces in', '> q\n>\n> * a\n>   * nested\n> * b', ['X'], '> q\n>\n> * aX\n>   * nested\n> * b'],
	['a "*" list with an item added', '* a\n* b', ['Enter', 'new'], '* a\n* new\n* b']
])('%s keeps its lines as written', async (_what, start, steps, saved) => {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value: `${start}\n`, onchange: (s: string) => changes.push(s) });
	const at = await waitFor(() => container.querySelector<HTMLElement>('[role="textbox"][aria-label="List item"]')!);
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, plainTextOf(at).length);
	await runSteps(steps);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(`${saved}\n`));
});
