// The block tree of the editor and its drop scopes: the document body and every column lane. The
// tree's vetoes ask the column layout drop check; its drops go to the editor's column layout drop.
import type { Attachment } from 'svelte/attachments';
import type { MarkdownEditor } from '../editor/markdown-editor.svelte';
import { canApplyColumnLayoutDrop, type ColumnLayoutDropIntent, type ColumnScope } from '../model/commands/column-layout-drop';
import { dndTree, dndTreeScope, getDndTreeManager, type DndItemDrop, type DndLayoutDrop, type DndTreeConfig, type DndTreeManager } from './dnd-tree-manager.svelte';

export const EDITOR_DND_TREE_ID = 'md-editor-document-tree';
export const EDITOR_DND_ROOT_SCOPE_ID = 'md-editor-document-root';

// Each editor has a tree of its own: two editors of one note (a tab and the File panel) are on the
// page at once, and a drag must measure and drop in the editor it started in.
const treeIds = new WeakMap<MarkdownEditor, string>();
let treeCount = 0;

export function editorDndTreeId(editor: MarkdownEditor): string {
	let id = treeIds.get(editor);
	if (id === undefined) treeIds.set(editor, (id = `${EDITOR_DND_TREE_ID}-${++treeCount}`));
	return id;
}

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

/** Registers the scope under the editor's tree. */
export function editorDropScope(editor: MarkdownEditor, options: DropScopeOptions, manager: DndTreeManager = getDndTreeManager()): Attachment<HTMLElement> {
	return dndTreeScope({ ...options, treeId: editorDndTreeId(editor) }, manager);
}

function scopeOf(scopeId: string | undefined): ColumnScope {
	return !scopeId || scopeId === EDITOR_DND_ROOT_SCOPE_ID ? { kind: 'document' } : { kind: 'lane', laneId: scopeId };
}

export function treeDropIntent(d: DndItemDrop): ColumnLayoutDropIntent {
	return { kind: 'tree', draggedId: d.draggedId, targetId: d.targetId, placement: d.placement, scope: scopeOf(d.scopeId) };
}

/** An inside drop goes into a lane (never the document root); a side drop beside its target. */
export function layoutDropIntent(d: DndLayoutDrop): ColumnLayoutDropIntent | null {
	if (d.placement === 'inside') return d.scopeId === EDITOR_DND_ROOT_SCOPE_ID ? null : { kind: 'inside-lane', draggedId: d.draggedId, laneId: d.targetId };
	return { kind: 'side', draggedId: d.draggedId, targetId: d.targetId, side: d.placement === 'side-before' ? 'before' : 'after', scope: scopeOf(d.scopeId) };
}

/** The editor's tree: content inset 44, nest indent 16, vetoes and drops through the column layout drop. */
export function editorDndTreeConfig(editor: MarkdownEditor): DndTreeConfig {
	return {
		id: editorDndTreeId(editor),
		contentInsetLeft: 44,
		nestIndent: 16,
		canDrop: (d) => canApplyColumnLayoutDrop(editor.document.blocks, treeDropIntent(d)),
		canLayoutDrop: (d) => {
			const intent = layoutDropIntent(d);
			return intent !== null && canApplyColumnLayoutDrop(editor.document.blocks, intent);
		},
		onDrop: (d) => void editor.columnLayoutDropAt(treeDropIntent(d)),
		onLayoutDrop: (d) => {
			const intent = layoutDropIntent(d);
			if (intent) editor.columnLayoutDropAt(intent);
		}
	};
}

export function editorDndTree(editor: MarkdownEditor, manager: DndTreeManager = getDndTreeManager()): Attachment<HTMLElement> {
	return dndTree(editorDndTreeConfig(editor), manager);
}
