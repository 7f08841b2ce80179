// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PreviewAPI, PreviewProvider } from '$lib/plugins/types';
import { PreviewSessionRegistry } from './preview-session-registry';
import {
	confirmClosePageTab,
	isPageTabDirty,
	isPageTabReplaceable,
	pageTabNoteDocument,
	registerPageTabNoteDocumentStores,
	type PageTabNoteDocument
} from './page-tab-close.logic';

const note = (extra: Partial<PageTabNoteDocument> = {}): PageTabNoteDocument => ({ isDirty: false, finalize: async () => true, ...extra });
let unregister: (() => void) | undefined;
afterEach(() => unregister?.());

async function dirtySessionAt(path: string) {
	const sessions = new PreviewSessionRegistry();
	const p: PreviewProvider = {
		type: 'preview',
		id: 'quorex.text.preview',
		name: 'Text',
		createSession: () => ({ editor: { isDirty: true, onSave: () => {} } })
	};
	await sessions.acquire(p, { name: 'a', path, is_dir: false, is_file: true }, { pluginId: 'quorex.text' } as PreviewAPI);
	return sessions;
}

describe('page tab guards', () => {
	it('answers the open defaults for a tab without a subject', async () => {
		const sessions = await dirtySessionAt('/w/a.txt');
		expect([isPageTabDirty({}, sessions), isPageTabReplaceable({}, sessions), await confirmClosePageTab({}, sessions)]).toEqual([
			false,
			true,
			true
		]);
	});

	it('reads the file sessions of the subject outside a workspace', async () => {
		const sessions = await dirtySessionAt('/w/a.txt');
		const state = { subjectPath: '/w/a.txt' };
		expect([isPageTabDirty(state, sessions), isPageTabReplaceable(state, sessions)]).toEqual([true, false]);
		expect(isPageTabDirty({ subjectPath: '/w/b.txt' }, sessions)).toBe(false);
	});

	it('has no note document until the stores register, as a workspace tab today', () => {
		expect(pageTabNoteDocument({ subjectPath: '/ws/a.md', workspaceRootPath: '/ws' })).toBeNull();
	});

	it('asks the markdown store for a Markdown workspace file and the file-note store for any other', () => {
		const markdown = vi.fn(() => note({ isDirty: true }));
		const fileNote = vi.fn(() => note({ saving: true }));
		unregister = registerPageTabNoteDocumentStores({ markdownDocument: markdown, fileNote });
		const sessions = new PreviewSessionRegistry();
		expect(isPageTabDirty({ subjectPath: '/ws/Notes.MKD', workspaceRootPath: '/ws' }, sessions)).toBe(true);
		expect(markdown).toHaveBeenCalledWith('/ws/Notes.MKD');
		expect(isPageTabDirty({ subjectPath: '/ws/photo.jpg', workspaceRootPath: '/ws' }, sessions)).toBe(false);
		expect(isPageTabReplaceable({ subjectPath: '/ws/photo.jpg', workspaceRootPath: '/ws' }, sessions)).toBe(false);
		expect(fileNote).toHaveBeenCalledWith('/ws/photo.jpg', '/ws');
		expect(isPageTabDirty({ subjectPath: '/plain/a.md' }, sessions)).toBe(false);
	});

	it('keeps a workspace tab whose autosave is paused from being replaced', () => {
		unregister = registerPageTabNoteDocumentStores({ fileNote: () => note({ autosavePauseReason: 'conflict' }) });
		expect(isPageTabReplaceable({ subjectPath: '/ws/a.txt', workspaceRootPath: '/ws' }, new PreviewSessionRegistry())).toBe(false);
	});

	it('closes only after the note document and then the file sessions finalize', async () => {
		const finalize = vi.fn(async () => false);
		unregister = registerPageTabNoteDocumentStores({ fileNote: () => note({ finalize }) });
		const sessions = new PreviewSessionRegistry();
		const finalizePath = vi.spyOn(sessions, 'finalizePath');
		const state = { subjectPath: '/ws/a.txt', workspaceRootPath: '/ws' };
		expect(await confirmClosePageTab(state, sessions)).toBe(false);
		expect(finalizePath).not.toHaveBeenCalled();
		finalize.mockResolvedValue(true);
		expect(await confirmClosePageTab(state, sessions)).toBe(true);
		expect(finalizePath).toHaveBeenCalledWith('/ws/a.txt');
	});
});
