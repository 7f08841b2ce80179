// A selection over rows (Shift+Up/Down) that ends in a code or HTML block: the block's code editor
// hands the keys and clipboard events that act on a selection to the editor, as a text row does.
import type { MarkdownEditor } from './markdown-editor.svelte';
import type { FocusCoordinator } from './focus-coordinator.svelte';

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock']);

function extentHolding(focus: FocusCoordinator, blockId: string) {
	const ext = focus.verticalSelectionExtent;
	return ext && (ext.anchor.blockId === blockId || ext.focus.blockId === blockId) ? ext : null;
}

/** A key in the code editor of `blockId` while a selection over rows ends there; true when it was used. */
export function codeSelectionKey(editor: MarkdownEditor, focus: FocusCoordinator, blockId: string, e: KeyboardEvent, commit: () => void): boolean {
	const ext = extentHolding(focus, blockId);
	if (!ext || MODIFIERS.has(e.key) || e.isComposing) return false;
	const mod = e.ctrlKey || e.metaKey || e.altKey;
	if (!mod && e.shiftKey && (e.key === 'ArrowUp' || e.key === 'ArrowDown')) {
		commit();
		const at = ext.focus.blockId === blockId ? ext.focus.plain : ext.anchor.plain;
		focus.navigateVerticalCaret({ blockId, plainCaret: at, direction: e.key === 'ArrowUp' ? 'up' : 'down', shiftKey: true, visualColumnX: null, columnIndex: at });
		return true;
	}
	if (!mod && (e.key === 'Backspace' || e.key === 'Delete')) {
		commit();
		focus.clearVerticalSelectionExtent();
		editor.replaceSelectionAcrossBlocks(ext.anchor, ext.focus, '');
		return true;
	}
	// Typing and Enter replace the selection; Tab, which acts on the caret's line, leaves it as it is.
	if (!mod && (e.key.length === 1 || e.key === 'Enter')) {
		commit();
		focus.clearVerticalSelectionExtent();
		editor.insertOverSelectionAcrossBlocks(ext.anchor, ext.focus, e.key === 'Enter' ? { enter: true } : { text: e.key });
		return true;
	}
	if (e.key === 'Tab' && !mod) return true;
	// Copy and cut come as clipboard events; any other key ends the selection over rows.
	if (!(mod && ['c', 'x', 'insert'].includes(e.key.toLowerCase()))) focus.clearVerticalSelectionExtent();
	return false;
}

/** A copy, cut or paste in the code editor of `blockId` while a selection over rows ends there; true when it was used. */
export function codeSelectionClipboard(editor: MarkdownEditor, focus: FocusCoordinator, blockId: string, e: ClipboardEvent, commit: () => void): boolean {
	const ext = extentHolding(focus, blockId);
	if (!ext || !['copy', 'cut', 'paste'].includes(e.type)) return false;
	e.preventDefault();
	commit();
	if (e.type === 'paste') {
		focus.clearVerticalSelectionExtent();
		if (!editor.readonly) editor.insertOverSelectionAcrossBlocks(ext.anchor, ext.focus, { text: e.clipboardData?.getData('text/plain') ?? '' });
		return true;
	}
	e.clipboardData?.setData('text/plain', editor.selectionAcrossBlocksText(ext.anchor, ext.focus) ?? '');
	if (e.type === 'cut' && !editor.readonly) {
		focus.clearVerticalSelectionExtent();
		editor.replaceSelectionAcrossBlocks(ext.anchor, ext.focus, '');
	}
	return true;
}

/**
 * Where the code editor of `blockId` puts its caret on taking the focus: the caret of the document
 * selection, or, when a selection over rows ends there, its part of the code with the moving end as head.
 */
export function pendingCodeSelection(focus: FocusCoordinator, blockId: string, plain: { start: number; end: number } | null): { offset?: number; head?: number } {
	if (!plain) return {};
	const ext = extentHolding(focus, blockId);
	if (!ext || plain.start === plain.end) return { offset: plain.start };
	const moving = ext.focus.blockId === blockId ? ext.focus.plain : ext.anchor.plain;
	return moving === plain.start ? { offset: plain.end, head: plain.start } : { offset: plain.start, head: plain.end };
}
