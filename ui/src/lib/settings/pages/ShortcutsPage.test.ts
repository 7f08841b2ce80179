import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { ShortcutManager } from '$lib/app/shortcuts/shortcut-manager';
import ShortcutsPage from './ShortcutsPage.svelte';

afterEach(cleanup);

function page() {
	const store = new Map<string, unknown>();
	const shortcuts = new ShortcutManager({
		platform: 'linux',
		openStore: async () => ({ get: async (k) => store.get(k), set: async (k, v) => void store.set(k, v), save: async () => {} })
	});
	const handler = () => {};
	shortcuts.registerAll([
		{ id: 'core.file.copy', label: 'Copy', defaults: ['CmdOrCtrl+C'], handler },
		{ id: 'core.file.paste', label: 'Paste', defaults: ['CmdOrCtrl+V'], handler }
	]);
	const view = render(ShortcutsPage, { core: { shortcuts } as never });
	const row = (id: string) => view.container.querySelector(`[data-shortcut-action="${id}"]`)!;
	const field = () => view.container.querySelector('[data-shortcut-recorder] input') as HTMLInputElement;
	return { ...view, shortcuts, store, row, field };
}

describe('ShortcutsPage', () => {
	it('records a key into the free slot, refusing reserved and held combinations first', async () => {
		const p = page();
		await fireEvent.click(p.row('core.file.copy').querySelector('[aria-label="Add shortcut"]')!);
		expect(p.field().value).toBe('Press a key combination (Ctrl, Alt, Shift + key)');
		await fireEvent.keyDown(p.field(), { key: 'Tab', altKey: true });
		expect(p.field().value).toBe('Alt+Tab is reserved');
		await fireEvent.keyDown(p.field(), { key: 'Shift', ctrlKey: true, shiftKey: true });
		expect(p.field().value).toBe('Ctrl+Shift+...');
		await fireEvent.keyDown(p.field(), { key: 'k' });
		await waitFor(() => expect(p.store.get('shortcutOverrides')).toEqual({ 'core.file.copy': ['CmdOrCtrl+C', 'K'] }));
		await waitFor(() => expect(p.row('core.file.copy').querySelector('[data-shortcut-binding="K"]')).not.toBeNull());
		expect(p.row('core.file.copy').querySelector('[aria-label="Reset to default"]')).not.toBeNull();
		expect(p.row('core.file.paste').querySelector('[aria-label="Reset to default"]')).toBeNull();

		await fireEvent.click(p.getByText('Reset All to Defaults'));
		await waitFor(() => expect(p.container.querySelector('[aria-label="Reset to default"]')).toBeNull());
		expect(p.store.get('shortcutOverrides')).toEqual({});
	});

	it('shows the conflict view for a combination another action, or this one, holds', async () => {
		const p = page();
		await fireEvent.click(p.row('core.file.paste').querySelector('[aria-label="Add shortcut"]')!);
		await fireEvent.keyDown(p.field(), { key: 'c', ctrlKey: true });
		expect(p.getByText('Conflicts with "Copy"')).toBeTruthy();
		await fireEvent.click(p.getByText('Try Again'));
		await fireEvent.keyDown(p.field(), { key: 'v', ctrlKey: true });
		expect(p.getByText('Conflicts with "Paste"')).toBeTruthy();
		expect(p.shortcuts.hasOverride('core.file.paste')).toBe(false);
	});

	it('lists two commands of one name and the same keys once, and a change there holds for both', async () => {
		const store = new Map<string, unknown>();
		const shortcuts = new ShortcutManager({
			platform: 'linux',
			openStore: async () => ({ get: async (k) => store.get(k), set: async (k, v) => void store.set(k, v), save: async () => {} })
		});
		const handler = () => {};
		shortcuts.registerAll([
			{ id: 'core.file.delete', label: 'Move to Trash', defaults: ['Delete'], handler },
			{ id: 'core.file.deleteMulti', label: 'Move to Trash', defaults: ['Delete'], handler },
			{ id: 'core.file.rename', label: 'Rename', defaults: ['F2'], handler }
		]);
		const view = render(ShortcutsPage, { core: { shortcuts } as never });
		const labels = () => [...view.container.querySelectorAll('.shortcut-row__label')].map((e) => e.textContent);
		expect(labels()).toEqual(['Move to Trash', 'Rename']);
		const row = view.container.querySelector('[data-shortcut-action="core.file.delete"]')!;
		await fireEvent.click(row.querySelector('[aria-label="Add shortcut"]')!);
		await fireEvent.keyDown(view.container.querySelector('[data-shortcut-recorder] input')!, { key: 'd', ctrlKey: true });
		await waitFor(() => expect(store.get('shortcutOverrides')).toEqual({ 'core.file.delete': ['Delete', 'Ctrl+D'], 'core.file.deleteMulti': ['Delete', 'Ctrl+D'] }));
		expect(labels()).toEqual(['Move to Trash', 'Rename']);
		const reset = await waitFor(() => {
			const button = view.container.querySelector('[data-shortcut-action="core.file.delete"] [aria-label="Reset to default"]');
			expect(button).not.toBeNull();
			return button!;
		});
		await fireEvent.click(reset);
		await waitFor(() => expect(store.get('shortcutOverrides')).toEqual({}));
	});

	it('filters by search and says when nothing matches', async () => {
		const p = page();
		const search = p.getByPlaceholderText('Search shortcuts...') as HTMLInputElement;
		await fireEvent.input(search, { target: { value: 'PAST' } });
		await waitFor(() => expect(p.container.querySelector('[data-shortcut-action="core.file.copy"]')).toBeNull());
		expect(p.container.querySelector('[data-shortcut-action="core.file.paste"]')).not.toBeNull();
		await fireEvent.input(search, { target: { value: 'zzz' } });
		await waitFor(() => expect(p.getByText('No shortcuts match "zzz"')).toBeTruthy());
	});
});
