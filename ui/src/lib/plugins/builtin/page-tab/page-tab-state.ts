// The persisted state of a Page tab, its identity key and the entries built from it.
import { getLeafName, normalizeForCompare } from 'brenmoor-ui';
import { makeFileEntry, type FileEntry } from '$lib/explorer/file-entry';

export const PAGE_TAB_ID = 'quorex.module.page-tab';

export type PageTabContentMode = 'file' | 'page';
export type PageBodyMode = 'editor' | 'raw';

export interface PageTabState {
	subjectPath: string;
	subjectIsDir?: boolean;
	contentMode?: PageTabContentMode;
	workspaceId?: string;
	workspaceRootPath?: string;
	fileId?: string;
	previewProviderId?: string;
	originatingPaneId?: string;
	bodyMode?: PageBodyMode;
	scrollTop?: number;
	focusEditor?: boolean;
	metadataCompactProperties?: boolean;
}

export const defaultPageTabState = (): PageTabState => ({ subjectPath: '', contentMode: 'file' });

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;
const nonEmpty = (v: unknown): v is string => typeof v === 'string' && v !== '';

export function isPageTabState(state: unknown): state is PageTabState {
	return isObject(state) && nonEmpty(state.subjectPath);
}

export function isStablePageTabState(state: unknown): state is PageTabState & { workspaceId: string; workspaceRootPath: string; fileId: string } {
	return isPageTabState(state) && nonEmpty(state.workspaceId) && nonEmpty(state.workspaceRootPath) && nonEmpty(state.fileId);
}

/** Two tabs with one key are the same tab: by member id when stable, else by path. */
export function pageTabStateKey(state: unknown): string | null {
	if (isStablePageTabState(state)) return `workspace:${state.workspaceId}\u0000${state.fileId}`;
	if (isPageTabState(state)) return `path:${normalizeForCompare(state.subjectPath)}`;
	return null;
}

/** A stored state without the fields older versions kept. */
export function withoutLegacyPageTabHeaderState(state: unknown): unknown {
	if (!isObject(state)) return state;
	if (!('metadataSectionCollapsed' in state) && !('pagePropertiesCollapsed' in state)) return state;
	const { metadataSectionCollapsed: _a, pagePropertiesCollapsed: _b, ...rest } = state;
	return rest;
}

/** The entry shown at once from the state: the leaf as its name, no size. */
export function pageTabShellFile(state: PageTabState): FileEntry {
	return makeFileEntry(getLeafName(state.subjectPath) || state.subjectPath, state.subjectPath, { is_dir: state.subjectIsDir === true });
}

export function pageTabHasShellIdentity(state: unknown): boolean {
	return isPageTabState(state);
}

export interface IndexedWorkspaceFile {
	path: string;
	filename: string;
	isDir: boolean;
	isChildWorkspace?: boolean;
}

export function fileEntryFromIndexedWorkspaceFile(file: IndexedWorkspaceFile): FileEntry {
	return {
		...makeFileEntry(file.filename, file.path, { is_dir: file.isDir }),
		is_workspace: file.isChildWorkspace === true,
		size: 0
	} as FileEntry;
}

const stripExtension = (name: string) => {
	const dot = name.lastIndexOf('.');
	return dot > 0 ? name.slice(0, dot) : name;
};

/** The tab's title: the leaf name, without its extension unless extensions are shown. */
export function pageTabTitle(state: unknown, showExtensions: boolean): string {
	if (!isPageTabState(state)) return 'Page';
	const leaf = getLeafName(state.subjectPath) || state.subjectPath;
	return showExtensions || state.subjectIsDir ? leaf : stripExtension(leaf);
}
