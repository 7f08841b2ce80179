// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { FileFacts } from '$lib/plugins/types';
import { configureNoteDocuments, loadMarkdownDocuments, loadedFileNoteDocuments, loadedMarkdownDocuments } from './note-documents';

const file: FileFacts = { name: 'a.md', path: '/notes/a.md', is_dir: false, is_file: true, size: 10 };

describe('the window’s note documents', () => {
	it('have none open before their code loads, and read through the channel the plug-in gave once it has', async () => {
		const invoke = vi.fn(async (name: string) => (name === 'read_markdown_file_cmd' ? { content: '# A', revision: 'r1' } : null));
		configureNoteDocuments({ invoke: invoke as never, emit: vi.fn() });
		expect(loadedMarkdownDocuments()).toBeNull();
		expect(loadedFileNoteDocuments()).toBeNull();

		const registry = await loadMarkdownDocuments();
		expect(loadedMarkdownDocuments()).toBe(registry);
		const doc = registry.getStore(file);
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		expect(invoke).toHaveBeenCalledWith('read_markdown_file_cmd', { path: '/notes/a.md' });
		expect(registry.peek('/notes/a.md')).toBe(doc);
		// The first import transforms the whole document and editor graph, slow on a loaded machine.
	}, 60_000);
});
