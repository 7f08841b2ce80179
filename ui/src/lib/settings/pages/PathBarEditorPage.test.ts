import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { ConfigManager } from '$lib/config';
import { stubAnimations } from 'brenmoor-ui/testing/animations';
import PathBarEditorPage from './PathBarEditorPage.svelte';

stubAnimations();
afterEach(cleanup);

const commands = [
	{ id: 'core.nav.back', label: 'Back', category: 'Navigation' },
	{ id: 'core.file.open', label: 'Open', category: 'File' },
	{ id: 'core.file.copy', label: 'Copy', category: 'File' }
];

async function page(pathbar: unknown) {
	const saved: unknown[] = [];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
		if (name === 'get_config_cmd') return { pathbar };
		if (name === 'set_config_cmd') saved.push(structuredClone((args!.cfg as { pathbar?: unknown }).pathbar));
		return null;
	});
	const config = new ConfigManager({ invoke: invoke as never });
	await config.ready();
	const view = render(PathBarEditorPage, { core: { config, commands: { getAllCommands: () => commands } } as never });
	return { ...view, saved, config };
}

const chips = (container: HTMLElement) => [...container.querySelectorAll('[data-pathbar-item]')].map((c) => c.getAttribute('data-pathbar-item'));

describe('PathBarEditorPage', () => {
	it('shows an unreadable layout as the empty zone and writes nothing until an edit', async () => {
		const p = await page({ version: 2, items: [{ type: 'command', commandId: 'core.file.open' }] });
		expect(p.getByText('Drop items here')).toBeTruthy();
		expect(p.saved).toEqual([]);
		expect(p.container.querySelector('[data-palette-item="core.file.open"]')).not.toBeNull();
		expect(p.container.querySelector('[data-palette-item="core.nav.back"]')).toBeNull();
	});

	it('selects a chip, removes it with Delete and resets the zone at once', async () => {
		const p = await page({
			version: 3,
			items: [{ type: 'command', commandId: 'core.file.open' }, { type: 'separator' }, { type: 'command', commandId: 'core.nav.back' }],
			customGroups: []
		});
		expect(chips(p.container)).toEqual(['core.file.open', 'separator']);
		expect(p.container.querySelector('[data-palette-item="core.file.open"]')).toBeNull();
		const open = p.container.querySelector('[data-pathbar-item="core.file.open"]')!;
		await fireEvent.click(open);
		expect(p.getByText('Selected Item')).toBeTruthy();
		expect(p.getByTestId('pathbar-detail').textContent).toContain('Command');
		await fireEvent.keyDown(open, { key: 'Delete' });
		await waitFor(() => expect(chips(p.container)).toEqual(['separator']));
		expect(p.saved.at(-1)).toEqual({ version: 3, items: [{ type: 'separator' }], customGroups: [] });
		// The selection index stays: the separator moved into it.
		expect(p.getByTestId('pathbar-detail').textContent).toContain('This item has no configurable options.');
		await fireEvent.click(p.getByText('Reset'));
		await waitFor(() => expect(p.getByText('Drop items here')).toBeTruthy());
		expect(p.saved.at(-1)).toEqual({ version: 3, items: [], customGroups: [] });
	});

	it('stores a typed label trimmed, and none when it is the command label', async () => {
		const p = await page({ version: 3, items: [{ type: 'command', commandId: 'core.file.open', config: { showLabel: true } }], customGroups: [] });
		await fireEvent.click(p.container.querySelector('[data-pathbar-item="core.file.open"]')!);
		const input = p.getByPlaceholderText('Open') as HTMLInputElement;
		await fireEvent.input(input, { target: { value: ' Open here ' } });
		await waitFor(() => expect(p.saved.at(-1)).toEqual({ version: 3, items: [{ type: 'command', commandId: 'core.file.open', config: { showLabel: true, customLabel: 'Open here' } }], customGroups: [] }));
		// What is typed stays as typed while the stored label is trimmed.
		for (const typed of [' ', ' O', ' Op', ' Open to']) {
			await fireEvent.input(input, { target: { value: typed } });
			await tick();
			expect(input.value).toBe(typed);
		}
		await waitFor(() => expect(p.saved.at(-1)).toMatchObject({ items: [{ config: { showLabel: true, customLabel: 'Open to' } }] }));
		await fireEvent.input(input, { target: { value: '  Open  ' } });
		await waitFor(() => expect(p.saved.at(-1)).toEqual({ version: 3, items: [{ type: 'command', commandId: 'core.file.open', config: { showLabel: true } }], customGroups: [] }));
	});
});

describe('PathBarEditorPage chips', () => {
	it('keep their element when the zone is reordered, so they slide rather than being drawn anew', async () => {
		const open = { type: 'command', commandId: 'core.file.open' };
		const copy = { type: 'command', commandId: 'core.file.copy' };
		const p = await page({ version: 3, items: [open, { type: 'separator' }, copy, { type: 'separator' }], customGroups: [] });
		const before = [...p.container.querySelectorAll('[data-pathbar-item]')];
		await p.config.setPathBarConfigV3({ version: 3, items: [copy, { type: 'separator' }, open, { type: 'separator' }], customGroups: [] } as never);
		await tick();
		const after = [...p.container.querySelectorAll('[data-pathbar-item]')];
		expect(after.map((c) => c.getAttribute('data-pathbar-item'))).toEqual(['core.file.copy', 'separator', 'core.file.open', 'separator']);
		expect(after[0]).toBe(before[2]);
		expect(after[2]).toBe(before[0]);
		expect(after[1]).toBe(before[1]);
	});
});
