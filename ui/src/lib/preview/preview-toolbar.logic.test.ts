// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import {
	confirmDiscardUnsavedChanges,
	handlePreviewEditorFullscreenKeydown,
	handlePreviewEditorSaveShortcut,
	isPreviewEditorSaveShortcut
} from './preview-toolbar.logic';

const key = (k: string, mods: { ctrlKey?: boolean; metaKey?: boolean } = {}) => ({
	key: k,
	ctrlKey: mods.ctrlKey ?? false,
	metaKey: mods.metaKey ?? false,
	preventDefault: vi.fn()
});

describe('editor keys', () => {
	it.each([
		['Ctrl+S', key('s', { ctrlKey: true }), true],
		['Meta+S', key('s', { metaKey: true }), true],
		['S alone', key('s'), false],
		['Ctrl+A', key('a', { ctrlKey: true }), false]
	])('%s is the save shortcut: %s', (_what, event, yes) => {
		expect(isPreviewEditorSaveShortcut(event)).toBe(yes);
	});

	it('starts the save without waiting and stops the browser saving the page', () => {
		const event = key('s', { ctrlKey: true });
		const onSave = vi.fn(() => new Promise(() => {}));
		expect(handlePreviewEditorSaveShortcut(event, onSave)).toBe(true);
		expect(event.preventDefault).toHaveBeenCalled();
	});

	it('asks before discarding only when dirty, with the danger dialog', async () => {
		const confirm = vi.fn(async () => false);
		expect(await confirmDiscardUnsavedChanges(false, confirm)).toBe(true);
		expect(confirm).not.toHaveBeenCalled();
		expect(await confirmDiscardUnsavedChanges(true, confirm)).toBe(false);
		expect(confirm).toHaveBeenCalledWith({
			title: 'Unsaved Changes',
			message: 'You have unsaved changes. Discard them?',
			confirmLabel: 'Discard',
			danger: true
		});
	});

	it('closes on Escape after the confirmation, unless closing on Escape is off', async () => {
		const onClose = vi.fn();
		const confirm = vi.fn(async () => true);
		expect(handlePreviewEditorFullscreenKeydown(key('Escape'), { isDirty: true, onClose, closeOnEscape: false }, confirm)).toBe(false);
		expect(handlePreviewEditorFullscreenKeydown(key('Escape'), { isDirty: true, onClose }, confirm)).toBe(true);
		await vi.waitFor(() => expect(onClose).toHaveBeenCalledOnce());
	});
});
