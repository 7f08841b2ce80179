// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { FileFacts } from '$lib/plugins/types';
import { whenNoForegroundLoad } from '$lib/core/foreground-loads';
import { configureNoteDocuments, loadMarkdownDocuments, loadedFileNoteDocuments, loadedMarkdownDocuments, readFileNoteAhead } from './note-documents';

const file: FileFacts = { name: 'a.md', path: '/notes/a.md', is_dir: false, is_file: true, size: 10 };
// Fresh modules: what is open before the documents' code loads is read here, before any test loads it.
const openBeforeLoad = [loadedMarkdownDocuments(), loadedFileNoteDocuments()];

describe('the window’s note documents', () => {
	it('have none open before their code loads, and read through the channel the plug-in gave once it has', async () => {
		const invoke = vi.fn(async (name: string) => (name === 'read_markdown_file_cmd' ? { content: '# A', revision: 'r1' } : null));
		configureNoteDocuments({ invoke: invoke as never, emit: vi.fn() });
		expect(openBeforeLoad).toEqual([null, null]);

		const registry = await loadMarkdownDocuments();
		expect(loadedMarkdownDocuments()).toBe(registry);
		const doc = registry.getStore(file);
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		expect(invoke).toHaveBeenCalledWith('read_markdown_file_cmd', { path: '/notes/a.md' });
		expect(registry.peek('/notes/a.md')).toBe(doc);
		// The first import transforms the whole document and editor graph, slow on a loaded machine.
	}, 60_000);

	it('read a file note asked for ahead once, as the note loads, and a later read of it afresh', async () => {
		let release!: () => void;
		const held = new Promise<void>((r) => (release = r));
		let revision = 0;
		const invoke = vi.fn(async (name: string) => {
			if (name !== 'get_file_note_autosave_cmd') return null;
			const answer = { content: `note ${++revision}`, revision: String(revision) };
			await held;
			return answer;
		});
		configureNoteDocuments({ invoke: invoke as never, emit: vi.fn() });
		// Asked for before the note's code loaded: the read starts at once.
		readFileNoteAhead('/ws/photo.jpg', '/ws');
		expect(invoke).toHaveBeenCalledTimes(1);
		// The note is shown as it arrives: what waits for no foreground load waits for it.
		let idle = false;
		void whenNoForegroundLoad().then(() => (idle = true));
		const { fileNoteDocumentRegistry } = await import('../file-note/file-note-document.svelte');
		const doc = fileNoteDocumentRegistry.getStore({ ...file, name: 'photo.jpg', path: '/ws/photo.jpg' }, '/ws');
		expect(idle).toBe(false);
		release();
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		await vi.waitFor(() => expect(idle).toBe(true));
		expect(invoke).toHaveBeenCalledTimes(1);
		expect(doc.content).toBe('note 1');
		// Once loaded, asking ahead opens the note in the registry; a reload reads it again.
		readFileNoteAhead('/ws/photo.jpg', '/ws');
		expect(invoke).toHaveBeenCalledTimes(1);
		await doc.reloadFromStorage();
		expect(doc.content).toBe('note 2');
	}, 60_000);
});
