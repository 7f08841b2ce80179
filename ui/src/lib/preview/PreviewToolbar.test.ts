import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import type { PreviewToolbarEditorState } from '$lib/plugins/types';
import ToolbarHarness from './testing/ToolbarHarness.svelte';

afterEach(cleanup);

const editor = (extra: Partial<PreviewToolbarEditorState> = {}): PreviewToolbarEditorState => ({
	isDirty: false,
	onSave: vi.fn(),
	...extra
});
const history = (canUndo = true, canRedo = false) => ({ undo: vi.fn(() => true), redo: vi.fn(() => true), canUndo, canRedo });
const names = () => screen.queryAllByRole('button').map((b) => b.getAttribute('aria-label') ?? b.textContent?.trim());

describe('the editor cluster', () => {
	it.each([
		['no editor', undefined, ['Open in Tab']],
		['an autosaving editor with a history', editor({ autosave: true, history: history() }), ['Undo last edit', 'Redo previously undone edit', 'Open in Tab']],
		['an autosaving editor without a history', editor({ autosave: true, onRevert: vi.fn() }), ['Open in Tab']],
		['a plain editor', editor(), ['Save', 'Open in Tab']],
		['an editor with a labelled Save', editor({ saveLabel: 'Save file' }), ['Save file', 'Open in Tab']],
		['an editor that can revert', editor({ onRevert: vi.fn(), history: history() }), ['Save', 'Undo last edit', 'Redo previously undone edit', 'Revert', 'Open in Tab']]
	])('with %s', (_what, state, expected) => {
		render(ToolbarHarness, { editor: state });
		expect(names()).toEqual(expected);
	});

	it('keeps Save icon-only and disabled while clean, and enables it once dirty', async () => {
		const state = editor();
		const view = render(ToolbarHarness, { editor: state });
		const save = screen.getByRole('button', { name: 'Save' });
		expect(save.hasAttribute('disabled')).toBe(true);
		expect(save.classList.contains('qrx-button--icon-only')).toBe(true);
		await view.rerender({ editor: { ...state, isDirty: true } });
		await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
		expect(state.onSave).toHaveBeenCalledOnce();
	});

	it('shows "Saving..." on a busy, disabled Save while saving', () => {
		render(ToolbarHarness, { editor: editor({ isDirty: true, saving: true }) });
		const save = screen.getByRole('button', { name: 'Saving...' });
		expect(save.hasAttribute('disabled')).toBe(true);
		expect(save.getAttribute('aria-busy')).toBe('true');
	});

	it('enables Undo and Redo by the history and Revert only when dirty unless told otherwise', async () => {
		const view = render(ToolbarHarness, { editor: editor({ history: history(true, false), onRevert: vi.fn() }) });
		const disabled = (name: string) => screen.getByRole('button', { name }).hasAttribute('disabled');
		expect([disabled('Undo last edit'), disabled('Redo previously undone edit'), disabled('Revert')]).toEqual([false, true, true]);
		await view.rerender({ editor: editor({ onRevert: vi.fn(), revertRequiresDirty: false }) });
		expect(disabled('Revert')).toBe(false);
	});

	it('marks unsaved changes with the dirty label unless the indicator is off', async () => {
		const view = render(ToolbarHarness, { editor: editor({ isDirty: true, dirtyLabel: 'Edited' }) });
		expect(screen.getByRole('status', { name: 'Edited' })).toBeTruthy();
		await view.rerender({ editor: editor({ isDirty: true, showDirtyIndicator: false }) });
		expect(screen.queryByRole('status')).toBeNull();
	});
});

describe('the end group', () => {
	it('shows the file name on the full-screen surface and no open-in-tab button', () => {
		render(ToolbarHarness, { surface: 'fullscreen', withEnd: true });
		expect(screen.getByText('a.txt').getAttribute('title')).toBe('/w/a.txt');
		expect(names()).toEqual([]);
		expect(screen.getByTestId('end')).toBeTruthy();
	});

	it('puts a divider between the end slot and the editor cluster and before the open-in-tab button', () => {
		const { container } = render(ToolbarHarness, { withEnd: true, editor: editor() });
		const dividers = [...container.querySelectorAll('[data-divider]')].map((d) => d.getAttribute('data-divider'));
		expect(dividers).toEqual(['end', 'open']);
	});

	it('opens the file in a tab through the given handler', async () => {
		const onFullscreen = vi.fn();
		render(ToolbarHarness, { onFullscreen });
		await fireEvent.click(screen.getByRole('button', { name: 'Open in Tab' }));
		expect(onFullscreen).toHaveBeenCalledOnce();
	});

	it('offers no open-in-tab button without a file or when told not to', async () => {
		const view = render(ToolbarHarness, { file: null });
		expect(names()).toEqual([]);
		await view.rerender({ file: { name: 'a', path: '/a', is_dir: false, is_file: true }, showFullscreen: false });
		expect(names()).toEqual([]);
	});
});
