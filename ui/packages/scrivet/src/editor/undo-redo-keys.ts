// The undo and redo keys of the editing surfaces. On Apple platforms only Shift+Z redoes.
export interface UndoRedoTarget {
	undo(): boolean;
	redo(): boolean;
}

export function isApplePlatform(platform: string = typeof navigator === 'undefined' ? '' : navigator.platform): boolean {
	return platform.toLowerCase().includes('mac');
}

export function undoRedoForKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>, platform?: string): 'undo' | 'redo' | null {
	if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
	const k = e.key.toLowerCase();
	if (k === 'z') return e.shiftKey ? 'redo' : 'undo';
	if (k === 'y' && !e.shiftKey && !isApplePlatform(platform)) return 'redo';
	return null;
}

/** True when the key was an undo or redo key; the browser's own handling is suppressed then. */
export function handleEditorUndoRedoKeydown(e: KeyboardEvent, target: UndoRedoTarget, platform?: string): boolean {
	const what = undoRedoForKey(e, platform);
	if (!what) return false;
	e.preventDefault();
	if (what === 'undo') target.undo();
	else target.redo();
	return true;
}
