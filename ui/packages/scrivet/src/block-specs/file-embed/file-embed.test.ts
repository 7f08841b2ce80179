import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from '../../editor/ScrivetEditor.svelte';
import FakeFileEmbed from '../../test-support/FakeFileEmbed.svelte';

afterEach(cleanup);

describe('file embeds', () => {
	it("show the host's component, whose update and remove change the note", async () => {
		const changes: string[] = [];
		const { getByTestId, getByRole } = render(ScrivetEditor, {
			value: '![[notes/a.md|Label]]\n\nafter\n',
			fileName: 'me.md',
			options: { fileEmbed: { component: FakeFileEmbed } },
			onchange: (s: string) => changes.push(s)
		});
		expect(getByTestId('fake-embed').textContent).toBe('notes/a.md|Label|me.md|false');
		await fireEvent.click(getByRole('button', { name: 'Retarget' }));
		await waitFor(() => expect(changes.at(-1)).toBe('![[other.md]]\n\nafter\n'));
		await waitFor(() => expect(getByTestId('fake-embed').textContent).toBe('other.md||me.md|false'));
		await fireEvent.click(getByRole('button', { name: 'Remove' }));
		await waitFor(() => expect(changes.at(-1)?.includes('![[')).toBe(false));
	});

	it('without a host component show a card with the label and the hint', () => {
		const { container } = render(ScrivetEditor, { value: '![[notes/a.md]]\n' });
		expect(container.querySelector('[data-block-kind="fileEmbed"]')?.textContent?.replace(/\s+/g, ' ').trim()).toBe('notes/a.md File embed');
	});
});
