// The window's Markdown and file-note documents. Their code loads with the first document shown; until
// then none is open, so renames, folder changes and the close guard find nothing to do.
import { SvelteMap } from 'svelte/reactivity';
import type { FileFacts } from '$lib/plugins/types';
import { getLeafName } from 'brenmoor-ui';
import type { FileNoteDocumentRegistry } from '../file-note/file-note-document.svelte';
import type { MarkdownDocumentHost, MarkdownDocumentRegistry } from './markdown-document.svelte';
import { foregroundLoad } from '$lib/core/foreground-loads';

let host: MarkdownDocumentHost | null = null;
// Reactive, so a reader that asked before a registry's code loaded (a tab's unsaved mark) asks again.
const attached = new SvelteMap<'markdown' | 'fileNotes', MarkdownDocumentRegistry | FileNoteDocumentRegistry>();
const markdownRegistry = () => (attached.get('markdown') as MarkdownDocumentRegistry | undefined) ?? null;
const fileNoteRegistry = () => (attached.get('fileNotes') as FileNoteDocumentRegistry | undefined) ?? null;
/** A file note's read started before the file-note code loaded, taken by that note's first load. */
let early: { root: string; subject: string; read: Promise<unknown> } | null = null;

/** The channel the documents read and save through, kept for registries that load later. */
export function configureNoteDocuments(next: MarkdownDocumentHost): void {
	host = next;
	markdownRegistry()?.configure(next);
	fileNoteRegistry()?.configure(next);
}

/** Each registry's module hands its registry over as it loads. */
export function attachMarkdownDocuments(registry: MarkdownDocumentRegistry): void {
	attached.set('markdown', registry);
	if (host) registry.configure(host);
}

export function attachFileNoteDocuments(registry: FileNoteDocumentRegistry): void {
	attached.set('fileNotes', registry);
	if (host) registry.configure(host);
	// The note read ahead becomes the registry's, so no read outlives the page it was started for.
	if (early) registry.getStore(noteSubject(early.subject), early.root);
}

const noteSubject = (path: string): FileFacts => ({ name: getLeafName(path), path, is_file: true, is_dir: false, size: 0 });

/**
 * Starts reading a member's note as its Page is asked for, beside the loading of the Page's code and
 * Workspace Folder; the note's document takes the answer when it loads.
 */
export function readFileNoteAhead(subjectPath: string, workspaceRootPath: string): void {
	const fileNotes = fileNoteRegistry();
	if (fileNotes) {
		fileNotes.getStore(noteSubject(subjectPath), workspaceRootPath);
		return;
	}
	if (!host) return;
	const channel = host;
	// Shown as it arrives: what waits for no foreground load (the large icon sets) waits for it.
	const read = foregroundLoad(() => channel.invoke('get_file_note_autosave_cmd', { workspacePath: workspaceRootPath, filePath: subjectPath }));
	read.catch(() => {});
	early = { root: workspaceRootPath, subject: subjectPath, read };
}

/** The read started ahead for that note, handed over once; null when there is none. */
export function takeFileNoteRead<T>(subjectPath: string, workspaceRootPath: string): Promise<T> | null {
	if (!early || early.root !== workspaceRootPath || early.subject !== subjectPath) return null;
	const { read } = early;
	early = null;
	return read as Promise<T>;
}

/** The registries whose code has loaded; null before. */
export const loadedMarkdownDocuments = markdownRegistry;
export const loadedFileNoteDocuments = fileNoteRegistry;

export const loadMarkdownDocuments = async () => (await import('./markdown-document.svelte')).markdownDocumentRegistry;
