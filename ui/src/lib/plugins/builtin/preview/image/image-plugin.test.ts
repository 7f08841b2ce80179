import { describe, expect, it, vi } from 'vitest';
import { imagePlugin, isEditable } from './image-plugin';
import { ImagePreviewSession } from './image-preview-session.svelte';
import { resolveImageToolbarContribution } from './image-toolbar-contribution.logic';
import { isTypingTarget, shouldStartEditOnKey } from './image-pending-edit.logic';

const file = (name: string) => ({ name, path: `/p/${name}` });
const meta = (Width?: string, Height?: string) => ({ raw: { ...(Width ? { Width } : {}), ...(Height ? { Height } : {}) }, extracted: {} });

describe('isEditable', () => {
	it.each([
		['photo.heic', undefined, false],
		['icon.ico', undefined, false],
		['photo.PNG', undefined, true],
		['photo.png', meta('8000', '100'), false],
		['photo.png', meta('6000', '6000'), true],
		['photo.jpg', meta('abc', '100'), true],
		['photo.jpg', meta('0', '100'), true],
		['photo.jpg', meta('7000'), true]
	])('%s with %o is %s', (name, metadata, expected) => {
		expect(isEditable(file(name), metadata)).toBe(expected);
	});
});

describe('the image plug-in row', () => {
	it('claims raster images with its own session, toolbar and thumbnail', () => {
		const plugin = imagePlugin();
		expect([plugin.id, plugin.name, plugin.version]).toEqual(['quorex.image', 'Images', '1.0.0']);
		const provider = plugin.providers![0] as import('$lib/plugins/types').PreviewProvider;
		expect(provider).toMatchObject({ id: 'quorex.image.preview', name: 'Image Preview', priority: 100, categories: ['image'], destinations: { pageTab: true, embed: true }, overridesDoubleClick: true });
		expect(provider.extensions).toContain('dds');
		expect(provider.mimeTypes).toContain('image/vnd.ms-dds');
		expect(typeof provider.createSession).toBe('function');
	});
});

describe('image toolbar contribution', () => {
	it.each([
		['embed', 'view', true, { mode: 'none', showEdit: false, showZoom: false, showSaveAsCopy: false }],
		['module', 'view', true, { mode: 'view-promote', showEdit: true, showZoom: true, showSaveAsCopy: false }],
		['module', 'view', false, { mode: 'view-promote', showEdit: false, showZoom: true, showSaveAsCopy: false }],
		['module', 'crop', true, { mode: 'none', showEdit: false, showZoom: false, showSaveAsCopy: false }],
		['page', 'view', true, { mode: 'view-fullscreen', showEdit: true, showZoom: true, showSaveAsCopy: false }],
		['gallery', 'annotate', true, { mode: 'edit-fullscreen', showEdit: false, showZoom: false, showSaveAsCopy: true }]
	] as const)('%s in %s (editable %s)', (destination, currentTool, canEdit, expected) => {
		expect(resolveImageToolbarContribution({ destination, currentTool, canEdit })).toEqual(expected);
	});
});

describe('image preview session', () => {
	it('forwards to the bound controls only while they are bound, and offers the editor state only while editing', () => {
		const session = new ImagePreviewSession();
		session.zoomIn();
		const controls = { changeTool: vi.fn(), save: vi.fn(), cancel: vi.fn(), zoomIn: vi.fn(), zoomOut: vi.fn(), resetZoom: vi.fn() };
		const unbind = session.bindControls(controls);
		session.zoomIn();
		session.save(true);
		expect(controls.zoomIn).toHaveBeenCalledTimes(1);
		expect(controls.save).toHaveBeenCalledWith(true);
		expect(session.editor).toBeUndefined();
		session.update({ currentTool: 'crop', isDirty: true });
		expect(session.editor).toMatchObject({ isDirty: true, revertLabel: 'Cancel', revertRequiresDirty: false, showDirtyIndicator: false });
		session.editor!.onSave();
		expect(controls.save).toHaveBeenLastCalledWith(false);
		expect(session.retainOnRelease()).toBe(true);
		unbind();
		session.cancel();
		expect(controls.cancel).not.toHaveBeenCalled();
	});

	it('asks before a tab closes over unsaved edits, and holds it while a save runs', async () => {
		// A person who keeps the edits: only a dirty editor is asked.
		const confirm = vi.fn(async (isDirty: boolean) => !isDirty);
		const session = new ImagePreviewSession(confirm);
		session.update({ currentTool: 'crop', isDirty: false });
		expect(await session.editor!.onFinalize!()).toBe(true);
		session.update({ isDirty: true });
		expect(await session.editor!.onFinalize!()).toBe(false);
		expect(confirm).toHaveBeenLastCalledWith(true);
		confirm.mockResolvedValueOnce(true);
		expect(await session.editor!.onFinalize!()).toBe(true);
		session.update({ saving: true });
		expect(await session.editor!.onFinalize!()).toBe(false);
	});

	it('hands the pending first tool over once', () => {
		const session = new ImagePreviewSession();
		session.setPendingFirstTool();
		expect(session.consumePendingFirstTool()).toBe('annotate');
		expect(session.consumePendingFirstTool()).toBeUndefined();
	});
});

describe('window keys', () => {
	it.each([
		[{ key: 'e', ctrlKey: false, metaKey: false }, { allowEdit: true, editing: false, tooLarge: false }, true],
		[{ key: 'e', ctrlKey: true, metaKey: false }, { allowEdit: true, editing: false, tooLarge: false }, false],
		[{ key: 'e', ctrlKey: false, metaKey: false }, { allowEdit: true, editing: false, tooLarge: true }, false],
		[{ key: 'e', ctrlKey: false, metaKey: false }, { allowEdit: true, editing: true, tooLarge: false }, false]
	])('"e" %o in %o starts editing: %s', (event, state, expected) => {
		expect(shouldStartEditOnKey(event, state)).toBe(expected);
	});

	it('ignores keys typed into fields and editable elements', () => {
		const text = document.createElement('input');
		const box = document.createElement('input');
		box.type = 'checkbox';
		expect([isTypingTarget(text), isTypingTarget(box), isTypingTarget(document.createElement('textarea')), isTypingTarget(document.body)]).toEqual([true, false, true, false]);
	});
});
