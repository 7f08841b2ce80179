// Small rules of the Page surface: the title, the body's size limit and the body's document.
import { formatMarkdownSize } from '$lib/plugins/builtin/preview/markdown/markdown-preview.logic';
import type { PreviewToolbarEditorState } from '$lib/plugins/types';
import type { ScrivetEditorEmbedderHandle } from '$lib/plugins/builtin/preview/markdown/markdown-editor-contract';

export const MAX_PAGE_BODY_BYTES = 1_048_576;
/** How long a Page's body holds background work back while it is being drawn, at most. */
export const BODY_HOLD_LIMIT_MS = 2000;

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

/** The body document of a Page as the surface uses it: a member's note, or a markdown member's own file. */
export interface PageDocument extends PageSaveStateSource {
	readonly loading: boolean;
	readonly loadError: string | null;
	readonly isTooLarge: boolean;
	readonly content: string;
	readonly originalContent: string;
	readonly saveError: string | null;
	readonly editor: PreviewToolbarEditorState;
	setContent(text: string): void;
	save(): Promise<boolean>;
	registerEditor(handle: ScrivetEditorEmbedderHandle): void;
	unregisterEditor(handle: ScrivetEditorEmbedderHandle): void;
	retryAutosave(): Promise<boolean>;
	overwriteConflict(): Promise<boolean>;
}

/** A Page's body: its document, the path its links and pictures resolve from, and its failure actions. */
export interface PageBodySource {
	doc: PageDocument;
	/** The file the body is written for: the member for a note, the markdown file itself. */
	path: string;
	/** The key remote pictures are allowed under. */
	remoteImageKey: string;
	reload(): unknown;
	/** A markdown file gone from disk can be written again or its edits dropped. */
	recreate?(): unknown;
	discard?(): unknown;
}
