// Small rules of the Page surface: the title, the note's size limit and which body a member has.
import { formatMarkdownSize } from '$lib/plugins/builtin/preview/markdown/markdown-preview.logic';
import { getLeafName } from 'brenmoor-ui';

export const MAX_PAGE_BODY_BYTES = 1_048_576;
const MARKDOWN_EXTENSIONS = new Set(['md', 'markdown', 'mdc', 'mdown', 'mkd']);

const extensionAt = (name: string) => {
	const dot = name.lastIndexOf('.');
	return dot > 0 ? dot : -1;
};

/** The name a Page shows: without its extension unless extensions are shown. */
export function pageTitleName(name: string, showExtensions: boolean, isDir: boolean): string {
	if (showExtensions || isDir) return name;
	const dot = extensionAt(name);
	return dot > 0 ? name.slice(0, dot) : name;
}

/** The new file name for a typed title, the hidden extension added back; null when nothing changes. */
export function typedPageTitleToName(typed: string, current: string, showExtensions: boolean, isDir: boolean): string | null {
	const trimmed = typed.trim();
	if (trimmed === '') return null;
	const dot = extensionAt(current);
	const name = !showExtensions && !isDir && dot > 0 ? trimmed + current.slice(dot) : trimmed;
	return name === current ? null : name;
}

/** A markdown member is its own body; every other member has a note. */
export function isMarkdownMember(path: string): boolean {
	const leaf = getLeafName(path);
	const dot = extensionAt(leaf);
	return dot > 0 && MARKDOWN_EXTENSIONS.has(leaf.slice(dot + 1).toLowerCase());
}

export const bodyTooLargeLine = () => `Body exceeds the ${formatMarkdownSize(MAX_PAGE_BODY_BYTES)} edit limit`;

/**
 * Notes from this many characters are edited as plain text: the Markdown grammar reads a whole
 * paragraph again on every keystroke, which a long note cannot afford.
 */
export const MARKDOWN_HIGHLIGHT_LIMIT = 256 * 1024;

export const pageBodyLanguage = (length: number) => (length >= MARKDOWN_HIGHLIGHT_LIMIT ? 'plaintext' : 'markdown');

/** What a Page document's save state reads: its autosave, whether it is dirty and whether it is saving. */
export interface PageSaveStateSource {
	readonly isDirty: boolean;
	readonly saving: boolean;
	readonly autosavePauseReason: string | null;
}

/** The save state a Page's toolbar shows for its document. */
export function pageSaveStateText(doc: PageSaveStateSource): string {
	if (doc.autosavePauseReason) return 'Not saved';
	if (doc.saving) return 'Saving…';
	return doc.isDirty ? 'Edited' : 'Saved';
}
