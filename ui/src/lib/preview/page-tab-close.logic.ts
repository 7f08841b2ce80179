// Guards that keep a Page tab from closing or changing subject over unsaved edits.
import { isMarkdownMember } from '$lib/plugins/builtin/preview/markdown/markdown-preview.logic';
import { previewSessionRegistry, type PreviewSessionRegistry } from './preview-session-registry';

export interface PageTabGuardState {
	subjectPath?: string;
	workspaceRootPath?: string;
}

/** The note document of a workspace Page tab, as the guards read it. */
export interface PageTabNoteDocument {
	readonly isDirty: boolean;
	readonly saving?: boolean;
	readonly autosavePauseReason?: string | null;
	finalize(): Promise<boolean>;
}

/** Where the note documents come from; both stores are absent until the markdown and file-note editors exist. */
export interface PageTabNoteDocumentStores {
	markdownDocument?(path: string): PageTabNoteDocument | null | undefined;
	fileNote?(subjectPath: string, workspaceRootPath: string): PageTabNoteDocument | null | undefined;
}

let noteStores: PageTabNoteDocumentStores = {};

/** The markdown document store and the per-file note store register here when they are built. */
export function registerPageTabNoteDocumentStores(stores: PageTabNoteDocumentStores): () => void {
	noteStores = stores;
	return () => {
		if (noteStores === stores) noteStores = {};
	};
}

/** The note document of a workspace Page tab; none outside a workspace or while no store is registered. */
export function pageTabNoteDocument(state: PageTabGuardState): PageTabNoteDocument | null {
	const { subjectPath, workspaceRootPath } = state;
	if (!subjectPath || !workspaceRootPath) return null;
	if (isMarkdownMember(subjectPath)) return noteStores.markdownDocument?.(subjectPath) ?? null;
	return noteStores.fileNote?.(subjectPath, workspaceRootPath) ?? null;
}

export function isPageTabDirty(state: PageTabGuardState, sessions: PreviewSessionRegistry = previewSessionRegistry): boolean {
	if (!state.subjectPath) return false;
	if (sessions.isDirtyForPath(state.subjectPath)) return true;
	if (!state.workspaceRootPath) return false;
	return pageTabNoteDocument(state)?.isDirty === true;
}

/** The Page tab's viewer holds an unsaved edit of its own (a picture being edited): it must not be taken down. */
export function pageTabKeepsSurface(state: PageTabGuardState, sessions: PreviewSessionRegistry = previewSessionRegistry): boolean {
	return !!state.subjectPath && sessions.holdsViewerForPath(state.subjectPath);
}

export function isPageTabReplaceable(state: PageTabGuardState, sessions: PreviewSessionRegistry = previewSessionRegistry): boolean {
	if (!state.subjectPath) return true;
	if (!sessions.isReplaceableForPath(state.subjectPath)) return false;
	if (!state.workspaceRootPath) return true;
	const note = pageTabNoteDocument(state);
	return !note || (!note.isDirty && note.saving !== true && !note.autosavePauseReason);
}

export async function confirmClosePageTab(
	state: PageTabGuardState,
	sessions: PreviewSessionRegistry = previewSessionRegistry
): Promise<boolean> {
	if (!state.subjectPath) return true;
	if (state.workspaceRootPath) {
		const note = pageTabNoteDocument(state);
		if (note && !(await note.finalize())) return false;
	}
	return sessions.finalizePath(state.subjectPath);
}
