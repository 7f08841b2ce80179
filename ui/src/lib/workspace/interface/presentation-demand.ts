// One file's presentation cells, asked for while an element is mounted; the owner's demand is
// replaced with nothing when it goes.
let counter = 0;

/** The prefix, a colon and a process-wide counter from 1 (for example property-list:3). */
export const createWorkspacePresentationOwnerId = (prefix: string) => `${prefix}:${++counter}`;

export interface PresentationDemandWorkspace {
	readonly isInWorkspace: boolean;
	resolveFileIdSync?(path: string): string | undefined;
	fileIdForPath(path: string): string | undefined;
	requestPresentationOwnerCells(owner: string, cells: { fileId: string; propertyId: string }[], demand: 'presentation'): void;
}

/**
 * An attachment: `{@attach workspacePresentationDemand(...)}`; `key` only makes a new one when it
 * changes. `file` is the file's path, or the member when the caller holds it (kept through a rename).
 */
export function workspacePresentationDemand(
	workspace: PresentationDemandWorkspace | null | undefined,
	ownerId: string,
	file: string | { fileId: string | undefined },
	propertyIds: readonly string[],
	key?: unknown
): (element: Element) => () => void {
	void key;
	return () => {
		if (!workspace?.isInWorkspace || propertyIds.length === 0) return () => {};
		const fileId = typeof file === 'string' ? workspace.fileIdForPath(file) : file.fileId;
		if (!fileId) return () => {};
		workspace.requestPresentationOwnerCells(ownerId, propertyIds.map((propertyId) => ({ fileId, propertyId })), 'presentation');
		return () => workspace.requestPresentationOwnerCells(ownerId, [], 'presentation');
	};
}
