import { describe, expect, it, vi } from 'vitest';
import { FILE_NOTE_CHANGED, FileNoteDocumentRegistry, noteDisplayName, utf8LengthExceeds, type FileNoteDocumentHost } from './file-note-document.svelte';

function fakeNotes(notes: Record<string, { content: string | null; revision: string }>) {
	const emitted: unknown[] = [];
	const host: FileNoteDocumentHost = {
		async invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
			const key = `${args.workspacePath}|${args.filePath}`;
			if (name === 'get_file_note_autosave_cmd') return (notes[key] ?? { content: null, revision: '0' }) as T;
			const note = notes[key] ?? { content: null, revision: '0' };
			if (!args.force && args.expectedRevision !== note.revision) return { status: 'conflict' } as T;
			notes[key] = { content: args.content as string, revision: String(Number(note.revision) + 1) };
			return { status: 'saved', revision: notes[key].revision } as T;
		},
		emit: (id, payload) => emitted.push([id, payload])
	};
	return { host, emitted, notes };
}

const subject = (path: string) => ({ name: path.split('/').pop()!, path, is_dir: false, is_file: true });

describe('FileNoteDocumentController', () => {
	it('starts empty without a note, and writes an emptied editor\'s blank text as no note', async () => {
		const { host, emitted, notes } = fakeNotes({});
		const doc = new FileNoteDocumentRegistry(host).getStore(subject('/ws/photo.jpg'), '/ws');
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		expect(doc.content).toBe('');
		expect(doc.label).toBe('photo.jpg note');
		doc.setContent(' ');
		expect(await doc.save()).toBe(true);
		expect(notes['/ws|/ws/photo.jpg'].content).toBe('');
		expect(doc.isDirty).toBe(false);
		expect(emitted).toEqual([['core.file-note.saved', { path: '/ws/photo.jpg', workspacePath: '/ws', hasNote: false }]]);
	});

	it('writes a note with mixed line ends back with each line not edited ending as before', async () => {
		const { host, notes } = fakeNotes({ '/ws|/ws/a.txt': { content: 'one\r\ntwo\nthree\r\n', revision: '3' } });
		const doc = new FileNoteDocumentRegistry(host).getStore(subject('/ws/a.txt'), '/ws');
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		doc.setContent('one\ntwo!\nthree\n');
		expect(await doc.save()).toBe(true);
		expect(notes['/ws|/ws/a.txt'].content).toBe('one\r\ntwo!\nthree\r\n');
	});

	it('pauses on a stale revision with its conflict message and overwrites on request', async () => {
		const { host, notes } = fakeNotes({ '/ws|/ws/a.txt': { content: 'one\r\ntwo', revision: '3' } });
		const registry = new FileNoteDocumentRegistry(host);
		const doc = registry.getStore(subject('/ws/a.txt'), '/ws');
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		expect(doc.content).toBe('one\ntwo');
		notes['/ws|/ws/a.txt'].revision = '9';
		doc.setContent('mine');
		expect(await doc.save()).toBe(false);
		expect(registry.blockedDocuments()).toEqual([
			{ kind: 'file-note', path: '/ws/a.txt', label: 'a.txt note', reason: 'conflict', message: FILE_NOTE_CHANGED }
		]);
		expect(await doc.overwriteConflict()).toBe(true);
		expect(notes['/ws|/ws/a.txt'].content).toBe('mine');
		expect(registry.blockedDocuments()).toEqual([]);
	});

	it('writes again with the newer text when one types during a slow write', async () => {
		const { host, notes } = fakeNotes({});
		const written: string[] = [];
		let release!: () => void;
		const slow: FileNoteDocumentHost = {
			...host,
			async invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
				if (name === 'autosave_file_note_cmd') {
					written.push(args.content as string);
					if (written.length === 1) await new Promise<void>((r) => (release = r));
				}
				return host.invoke<T>(name, args);
			}
		};
		const doc = new FileNoteDocumentRegistry(slow).getStore(subject('/ws/a.txt'), '/ws');
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		doc.setContent('Pl');
		const first = doc.save();
		await vi.waitFor(() => expect(written).toEqual(['Pl']));
		doc.setContent('Plan');
		const second = doc.save();
		release();
		expect(await first).toBe(true);
		expect(await second).toBe(true);
		expect(written).toEqual(['Pl', 'Plan']);
		expect(notes['/ws|/ws/a.txt'].content).toBe('Plan');
		expect(doc.isDirty).toBe(false);
	});

	it('sends the write in the task of the save, with the editor\'s open edit committed, and waits for an editor that commits later', async () => {
		const { host } = fakeNotes({});
		const written: string[] = [];
		const watched: FileNoteDocumentHost = {
			...host,
			invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
				if (name === 'autosave_file_note_cmd') written.push(args.content as string);
				return host.invoke<T>(name, args);
			}
		};
		const doc = new FileNoteDocumentRegistry(watched).getStore(subject('/ws/a.txt'), '/ws');
		await vi.waitFor(() => expect(doc.loading).toBe(false));
		let draft: string | null = 'Typed';
		const commitsNow = {
			hasActiveDraft: () => draft !== null,
			prepareForSave: () => {
				doc.setContent(draft!);
				draft = null;
			}
		};
		doc.registerEditor(commitsNow);
		const saved = doc.save();
		expect(written).toEqual(['Typed']);
		expect(await saved).toBe(true);

		doc.unregisterEditor(commitsNow);
		let commit!: () => void;
		doc.registerEditor({ hasActiveDraft: () => true, prepareForSave: () => new Promise<void>((r) => (commit = () => (doc.setContent('Typed later'), r()))) });
		const later = doc.save();
		await Promise.resolve();
		expect(written).toEqual(['Typed']);
		commit();
		expect(await later).toBe(true);
		expect(written).toEqual(['Typed', 'Typed later']);
	});

	it('moves notes when their subject or their workspace folder is renamed', async () => {
		const { host } = fakeNotes({});
		const registry = new FileNoteDocumentRegistry(host);
		const doc = registry.getStore(subject('/ws/d/a.txt'), '/ws');
		registry.relocate('/ws/d', '/ws/e');
		expect(registry.peek('/ws/e/a.txt', '/ws')).toBe(doc);
		registry.relocate('/ws', '/ws2');
		expect(registry.peek('/ws2/e/a.txt', '/ws2')).toBe(doc);
		expect(doc.subjectPath).toBe('/ws2/e/a.txt');
		expect(doc.workspaceRootPath).toBe('/ws2');
	});

	// The core no longer finds the file by its old name once it has followed another program's rename.
	it.each([
		{ name: 'refused as a conflict', answer: () => ({ status: 'conflict' }) },
		{ name: 'refused as a file that does not exist', answer: () => Promise.reject(new Error('File does not exist: /ws/a.txt')) }
	])('a note whose file is renamed by another program while its write is $name is written under the new name', async ({ answer }) => {
		vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
		try {
			const { host, notes } = fakeNotes({ '/ws|/ws/a.txt': { content: 'old', revision: '1' } });
			const renamed: FileNoteDocumentHost = {
				...host,
				invoke: <T,>(name: string, args: Record<string, unknown> = {}) =>
					name === 'autosave_file_note_cmd' && args.filePath === '/ws/a.txt' ? (answer() as Promise<T>) : host.invoke<T>(name, args)
			};
			const registry = new FileNoteDocumentRegistry(renamed);
			const doc = registry.getStore(subject('/ws/a.txt'), '/ws');
			await vi.waitFor(() => expect(doc.loading).toBe(false));
			notes['/ws|/ws/b.txt'] = notes['/ws|/ws/a.txt'];
			delete notes['/ws|/ws/a.txt'];
			doc.setContent('typed');
			await vi.advanceTimersByTimeAsync(500 + 250 + 1000);
			expect(doc.autosavePauseReason).not.toBeNull();
			registry.relocate('/ws/a.txt', '/ws/b.txt');
			await vi.advanceTimersByTimeAsync(0);
			await vi.waitFor(() => expect(doc.saving).toBe(false));
			expect(notes['/ws|/ws/b.txt'].content).toBe('typed');
			expect([doc.autosavePauseReason, doc.isDirty]).toEqual([null, false]);
		} finally {
			vi.useRealTimers();
		}
	});
});

describe('the note size limit', () => {
	const encoded = (text: string) => new TextEncoder().encode(text).length;
	it.each([
		['ASCII at the limit', 'a'.repeat(12), 12],
		['ASCII one over', 'a'.repeat(13), 12],
		['two-byte letters', 'é'.repeat(6), 12],
		['two-byte letters one over', 'é'.repeat(6) + 'a', 12],
		['three-byte signs', '€'.repeat(4), 12],
		['a surrogate pair counts four', '😀'.repeat(3), 12],
		['a lone surrogate counts three', '\ud800'.repeat(4) + 'a', 12],
		['short text far below', 'abc', 12]
	])('%s agrees with the encoder', (_what, text, limit) => {
		expect(utf8LengthExceeds(text, limit)).toBe(encoded(text) > limit);
	});
});

describe("a note's display name", () => {
	it.each([
		['/ws/e/report.pdf', 'Note · report.pdf'],
		['C:\\ws\\plan.txt', 'Note · plan.txt'],
		['/ws/photos/', 'Note · photos'],
		['', 'Note']
	])('%s reads %s', (path, name) => {
		expect(noteDisplayName(path)).toBe(name);
	});
});
