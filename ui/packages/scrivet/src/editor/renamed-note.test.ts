// A row being typed into while the editor's host changes something other than the note (the note
// renamed by the program or by another program, the pictures' base, the spell checking): every
// key typed before and after it is kept in one text.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { typeKeys } from './typed-keys';
import { setCaretPlainOffset } from './plain-offsets';

afterEach(cleanup);

const at = { fileName: 'Meeting.md', filePath: '/m/Meeting.md', options: { assetBaseUrl: 'asset://m/', filePath: '/m/Meeting.md', spellcheck: true } };

it.each([
	['the note renamed', { fileName: 'Renamed.md', filePath: '/m/Renamed.md', options: { ...at.options, filePath: '/m/Renamed.md' } }],
	['the note moved to another folder', { fileName: 'Meeting.md', filePath: '/n/Meeting.md', options: { ...at.options, assetBaseUrl: 'asset://n/', filePath: '/n/Meeting.md' } }],
	['the pictures’ base alone', { options: { ...at.options, assetBaseUrl: 'asset://other/' } }],
	['spell checking turned off', { options: { ...at.options, spellcheck: false } }]
])('keeps the typing not yet committed with %s', async (_, change) => {
	const changes: string[] = [];
	const { container, rerender } = render(ScrivetEditor, { value: '# Meeting\n\nAgenda\n', ...at, onchange: (s: string) => changes.push(s) });
	const row = [...container.querySelectorAll<HTMLElement>('[role="textbox"]')].find((r) => r.textContent === 'Agenda')!;
	row.focus();
	await fireEvent.focus(row);
	setCaretPlainOffset(row, 'Agenda'.length);
	await typeKeys([' before']);
	await rerender(change);
	await typeKeys([' after']);
	(document.activeElement as HTMLElement).blur();
	await waitFor(() => expect(changes.at(-1)).toBe('# Meeting\n\nAgenda before after\n'));
});
