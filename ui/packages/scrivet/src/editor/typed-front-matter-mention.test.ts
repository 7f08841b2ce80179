// Front matter typed line by line at the top of a note, and a mention typed key by key, with frames
// between keys: what shows and what is saved is what was typed.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { setCaretPlainOffset } from './plain-offsets';
import { typeKeys } from './typed-keys';

afterEach(cleanup);

async function typeInto(value: string, row: 'first' | 'last', keys: string[]) {
	const changes: string[] = [];
	const { container } = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	const rows = container.querySelectorAll<HTMLElement>('[role="textbox"][aria-label="Paragraph"]');
	const at = rows[row === 'first' ? 0 : rows.length - 1];
	at.focus();
	await fireEvent.focus(at);
	setCaretPlainOffset(at, 0);
	await typeKeys(keys);
	return { container, changes };
}

it.each([
	['an empty note', ' \n', ['---', 'Enter', 'title: x', 'Enter', '---', 'Enter', 'after'], '---\ntitle: x\n---\n\nafter\n'],
	['a note with text below', ' \n\nHello\n', ['---', 'Enter', 'title: x', 'Enter', 'tags: a', 'Enter', '---', 'Enter', 'after'], '---\ntitle: x\ntags: a\n---\n\nafter\n\nHello\n']
])('front matter typed line by line at the top of %s becomes front matter, and what follows is kept', async (_name, value, keys, saved) => {
	const { container, changes } = await typeInto(value, 'first', keys);
	expect(container.querySelector('[data-block-kind="frontmatter"]')).not.toBeNull();
	expect((document.activeElement as HTMLElement).getAttribute('aria-label')).toBe('Paragraph');
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe(saved));
});

it('a mention typed key by key is drawn as one mention', async () => {
	const { container, changes } = await typeInto('Notes\n\n \n', 'last', ['@a', 'na', ' x']);
	const mentions = [...container.querySelectorAll('.md-i-mention')].map((m) => m.textContent);
	expect(mentions).toEqual(['@ana']);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe('Notes\n\n@ana x\n'));
});
