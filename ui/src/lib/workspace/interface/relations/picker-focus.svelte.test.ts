// The pickers a Details cell opens put the caret in their search field, and keys typed while a
// picker's code loads reach that field instead of the folder view behind it.
import { cleanup, render } from '@testing-library/svelte';
import { holdKeysForField } from 'brenmoor-ui';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import OptionListPanel from '../properties/OptionListPanel.svelte';
import RelationListPanel from './RelationListPanel.svelte';
import PickerInPanel from '../values/testing/PickerInPanel.svelte';
import type { WorkspaceChannel } from '../../model/workspace-types';

afterEach(() => {
	cleanup();
	window.dispatchEvent(new Event('pointerdown'));
});

const relationChannel = () => ({ invoke: vi.fn(async () => ({ state: 'ready', files: [] })) }) as unknown as WorkspaceChannel;

const pickers = [
	{ name: 'option list (select, status, multi-select, tags)', placeholder: 'Search or create...', mount: () => ({ view: render(OptionListPanel, { options: [], type: 'select' }), channel: null }) },
	{
		name: 'Relation picker',
		placeholder: 'Search items...',
		mount: () => {
			const channel = relationChannel();
			const view = render(RelationListPanel, {
				props: {
					channel,
					target: { path: '/lib', workspaceId: 'w2' },
					current: { workspaceId: 'w2', path: '/lib' },
					known: [],
					targets: [],
					showFileExtensions: true,
					onAppend: () => {},
					onRemove: () => {},
					onReorder: () => {},
					onOpen: () => {},
					onOpenWorkspace: () => {}
				}
			});
			return { view, channel };
		}
	}
];

describe('a Details cell picker takes the keys typed', () => {
	it.each(pickers)('$name', async ({ placeholder, mount }) => {
		holdKeysForField();
		for (const key of 'rep') document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
		const { view, channel } = mount();
		await tick();
		await Promise.resolve();
		const field = view.getByPlaceholderText(placeholder) as HTMLInputElement;
		expect(document.activeElement).toBe(field);
		expect(field.value).toBe('rep');
		if (channel)
			expect(channel.invoke).toHaveBeenLastCalledWith('search_relation_targets_cmd', { request: { targetWorkspaceId: 'w2', query: 'rep', limit: 100 } });
	});

	// Opened again, a cell draws its picker at once; the floating panel then moves to the page's body.
	it.each([
		{ picker: 'options' as const, placeholder: 'Search or create...' },
		{ picker: 'relation' as const, placeholder: 'Search items...' }
	])('the $picker picker drawn at once in its floating panel keeps the caret in its search', async ({ picker, placeholder }) => {
		const view = render(PickerInPanel, { picker });
		await tick();
		expect(document.activeElement).toBe(view.getByPlaceholderText(placeholder));
	});
});
