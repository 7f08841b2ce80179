// The window's Markdown and file-note documents. Their code loads with the first document shown; until
// then none is open, so renames, folder changes and the close guard find nothing to do.
import type { FileNoteDocumentRegistry } from '../file-note/file-note-document.svelte';
import type { MarkdownDocumentHost, MarkdownDocumentRegistry } from './markdown-document.svelte';

let host: MarkdownDocumentHost | null = null;
let markdown: MarkdownDocumentRegistry | null = null;
let fileNotes: FileNoteDocumentRegistry | null = null;

/** The channel the documents read and save through, kept for registries that load later. */
export function configureNoteDocuments(next: MarkdownDocumentHost): void {
	host = next;
	markdown?.configure(next);
	fileNotes?.configure(next);
}

/** Each registry's module hands its registry over as it loads. */
export function attachMarkdownDocuments(registry: MarkdownDocumentRegistry): void {
	markdown = registry;
	if (host) registry.configure(host);
}

export function attachFileNoteDocuments(registry: FileNoteDocumentRegistry): void {
	fileNotes = registry;
	if (host) registry.configure(host);
}

/** The registries whose code has loaded; null before. */
export const loadedMarkdownDocuments = () => markdown;
export const loadedFileNoteDocuments = () => fileNotes;

export const loadMarkdownDocuments = async () => (await import('./markdown-document.svelte')).markdownDocumentRegistry;
