// The keys text rows hand to the editor before the surface's own handling: structural shortcuts on
// Space and Enter, Backspace at the start, Tab. True when the key was used.
import type { MarkdownEditor } from './markdown-editor.svelte';
import { findBlockLocation } from '../model/tree';
import { blockDisplayPlain } from '../model/display-plain';
import { isQuoteRowAfterList, isStructuralMarkdownShortcutTrigger } from '../model/commands/markdown-shortcuts';
import {
	listDemoteEmptyItemAt,
	listIndentItem,
	listMergeWithPrevious,
	listOutdentItem,
	listPromoteToTaskFromBodyShortcut,
	TASK_BOX
} from '../model/commands/list-edits';

export interface RowKey {
	key: string;
	shiftKey: boolean;
	ctrlKey: boolean;
	metaKey: boolean;
	altKey: boolean;
}

export function handleBlockKey(e: MarkdownEditor, id: string, key: RowKey, text: string, start: number, end: number): boolean {
	const loc = findBlockLocation(e.document.blocks, id);
	if (!loc) return false;
	const b = loc.block;
	const mod = key.ctrlKey || key.metaKey || key.altKey;
	if (mod) return false;
	if (e.bookmarkPrompt?.blockId === id) {
		if (key.key === 'Enter' && !key.shiftKey) return e.answerBookmarkPrompt(id, text);
		if (key.key === 'Escape') return e.cancelBookmarkPrompt(id);
	}
	if ((key.key === ' ' || key.key === 'Enter') && !key.shiftKey) {
		if (b.type === 'listItem' && !b.data.task && TASK_BOX.test(text)) {
			return e.applyListStructMutationById(id, (t) => listPromoteToTaskFromBodyShortcut(t, id, text), { blockId: id });
		}
		if ((b.type === 'paragraph' || b.type === 'heading') && start === end && start === text.length && isStructuralMarkdownShortcutTrigger(b.type, text)) {
			return e.tryStructuralMarkdownShortcutById(id, text);
		}
		if (key.key === ' ' && isQuoteRowAfterList(loc, e.source) && start === end && start === text.length && isStructuralMarkdownShortcutTrigger('paragraph', text) && !text.startsWith('#')) {
			return e.tryStructuralMarkdownShortcutById(id, text);
		}
		return false;
	}
	if (key.key === 'Tab') {
		if (b.type === 'heading') return false;
		if (b.type === 'listItem') {
			e.applyListStructMutationById(id, (t) => (key.shiftKey ? listOutdentItem(t, id) : listIndentItem(t, id)), { blockId: id, plain: { start, end } });
			return true;
		}
		if (key.shiftKey && b.type === 'paragraph' && !loc.parent) e.toggleParagraphFirstLineIndentById(id, { start, end });
		else e.applyBlockTreeTabReparent(id, key.shiftKey, { start, end });
		return true;
	}
	if (key.key === 'Backspace' && !key.shiftKey && start === 0 && end === 0) return backspaceAtStart(e, id, text);
	if (key.key === 'Delete' && !key.shiftKey && start === end && end >= text.length) {
		// Delete at the end is Backspace at the start of the row after.
		const join = e.deleteAtRowEnd(id, end);
		if (join) backspaceAtStart(e, join.joinRowId, join.text);
		return true;
	}
	return false;
}

function backspaceAtStart(e: MarkdownEditor, id: string, text: string): boolean {
	const loc = findBlockLocation(e.document.blocks, id)!;
	const top = e.document.blocks[loc.topLevelIndex];
	if (loc.parent && (['callout', 'toggle'].includes(top.type) || (loc.block.type === 'blockquote' && top.type === 'blockquote'))) {
		if (e.backspaceAtContainerChild({ blockId: id, plainText: text })) return true;
	}
	if (loc.block.type === 'listItem') {
		// Always consumed on a list item.
		if (text.trim() === '') e.applyListStructMutationById(id, (t) => listDemoteEmptyItemAt(t, id), { blockId: id });
		else {
			const prev = loc.siblings[loc.index - 1];
			if (prev?.type === 'listItem') {
				const at = blockDisplayPlain(prev, e.source).replace(/[ \t]+$/, '').length;
				e.applyListStructMutationById(id, (t) => listMergeWithPrevious(t, id, e.source)?.blocks ?? null, { blockId: prev.id, plain: { start: at, end: at } });
			}
		}
		return true;
	}
	return e.mergeWithPreviousById(id);
}
