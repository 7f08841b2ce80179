// The block tree's drop scopes: the document body and every column lane. Each scope marks its
// element with its id, the target of a drop into it while it is empty, and whether drops beside its
// rows are offered; the drag manager finds the scopes by these marks.
import type { Attachment } from 'svelte/attachments';

export const EDITOR_DND_TREE_ID = 'md-editor-document-tree';
export const EDITOR_DND_ROOT_SCOPE_ID = 'md-editor-document-root';

export interface DropScopeOptions {
	id: string;
	/** Where a drop into the scope goes while it holds no rows. */
	emptyTargetId?: string;
	/** Whether drops beside a row (making or widening lanes) are offered. */
	sidePlacement: boolean;
}

/** A lane is its own scope and the target of a drop into it while it is empty. */
export function columnLaneDropScope(laneId: string, sidePlacement: boolean): DropScopeOptions {
	return { id: laneId, emptyTargetId: laneId, sidePlacement };
}

export function editorDropScope(options: DropScopeOptions): Attachment<HTMLElement> {
	return (el) => {
		el.setAttribute('data-dnd-tree-scope', options.id);
		el.setAttribute('data-dnd-tree-id', EDITOR_DND_TREE_ID);
		if (options.emptyTargetId) el.setAttribute('data-dnd-empty-target', options.emptyTargetId);
		el.setAttribute('data-dnd-side-placement', String(options.sidePlacement));
		return () => {
			for (const name of ['data-dnd-tree-scope', 'data-dnd-tree-id', 'data-dnd-empty-target', 'data-dnd-side-placement']) el.removeAttribute(name);
		};
	};
}
