import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ScrivetEditorBoundary from './ScrivetEditorBoundary.svelte';
import { formatMarkdownSize, markdownTooLargeLine, saveBannerActions } from './markdown-preview.logic';

afterEach(cleanup);

describe('the Markdown surface', () => {
	it.each([
		[512, '512 B'],
		[1536, '1.5 KB'],
		[1_048_576, '1.0 MB']
	])('writes %i bytes as %s', (bytes, text) => {
		expect(formatMarkdownSize(bytes)).toBe(text);
	});

	it('names the size and the limit of a file too large to edit', () => {
		expect(markdownTooLargeLine(1_048_577)).toBe('1.0 MB exceeds the 1.0 MB limit');
	});

	it.each([
		['conflict', ['reload', 'overwrite']],
		['missing', ['recreate', 'discard']],
		['error', ['retry']],
		[null, ['retry']]
	])('the banner for %s offers %j', (reason, actions) => {
		const all = { reload: 1, overwrite: 1, recreate: 1, discard: 1, retry: 1 };
		expect(saveBannerActions(reason, all)).toEqual(actions);
	});

	it('falls back to an empty state with Raw mode when the editor cannot render', async () => {
		const onRawMode = vi.fn();
		const failing = createRawSnippet(() => {
			throw new Error('editor broke');
		});
		vi.spyOn(console, 'error').mockImplementation(() => {});
		const { getByText, getByRole } = render(ScrivetEditorBoundary, { children: failing, onRawMode });
		await waitFor(() => getByText('Editor failed to load'));
		getByText('You can edit this file in raw mode instead.');
		await fireEvent.click(getByRole('button', { name: 'Raw mode' }));
		expect(onRawMode).toHaveBeenCalledOnce();
		getByRole('button', { name: 'Try again' });
	});
});
