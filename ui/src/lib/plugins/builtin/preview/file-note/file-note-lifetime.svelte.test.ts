import { flushSync } from 'svelte';
import { expect, it } from 'vitest';
import { FileNoteDocumentRegistry, type FileNoteDocumentController, type FileNoteDocumentHost } from './file-note-document.svelte';

const host: FileNoteDocumentHost = { invoke: async <T,>() => ({ content: 'x', revision: '1' }) as T, emit: () => {} };

it('a note first asked for by a view that is gone still follows a rename', () => {
	const registry = new FileNoteDocumentRegistry(host);
	let doc!: FileNoteDocumentController;
	let seen = '';
	const stop = $effect.root(() => {
		$effect.pre(() => {
			doc = registry.getStore({ name: 'a.txt', path: '/ws/a.txt', is_file: true, is_dir: false }, '/ws');
			seen = doc.displayName;
		});
	});
	flushSync();
	expect(seen).toBe('Note · a.txt');
	stop();
	registry.relocate('/ws/a.txt', '/ws/b.txt');
	expect([doc.subjectPath, doc.displayName, doc.label]).toEqual(['/ws/b.txt', 'Note · b.txt', 'b.txt note']);
});
