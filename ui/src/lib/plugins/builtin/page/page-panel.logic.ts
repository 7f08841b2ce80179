// What the Page panel shows for the inspector's selection.
export type PagePanelView = { kind: 'none' | 'outside' | 'not-indexed' | 'unknown' | 'in-tab' | 'page' };

interface PanelWorkspace {
	readonly isInWorkspace: boolean;
	readonly propertyDefsKnown: boolean;
	getFileId(path: string): string | undefined;
	fileIdForPath(path: string): string | undefined;
}

export function pagePanelView(
	file: { name: string; path: string } | undefined,
	workspace: PanelWorkspace | null,
	shownInTab: boolean
): PagePanelView {
	if (!file || file.name === '..') return { kind: 'none' };
	if (!workspace?.isInWorkspace) return { kind: 'outside' };
	const indexed = workspace.getFileId(file.path) ?? workspace.fileIdForPath(file.path);
	if (!indexed) return { kind: workspace.propertyDefsKnown ? 'not-indexed' : 'unknown' };
	return { kind: shownInTab ? 'in-tab' : 'page' };
}
