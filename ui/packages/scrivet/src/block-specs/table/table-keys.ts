// The key that moves the caret between a table's cells, or null for any other key.
import type { TableMove } from './table-edits';

export function tableMoveForKey(e: Pick<KeyboardEvent, 'key' | 'shiftKey' | 'ctrlKey' | 'metaKey' | 'altKey'>): TableMove | null {
	if (e.ctrlKey || e.metaKey || e.altKey) return null;
	if (e.key === 'Tab') return e.shiftKey ? 'previous' : 'next';
	if (e.key === 'Enter') return e.shiftKey ? 'up' : 'down';
	if (e.key === 'ArrowUp') return 'up';
	if (e.key === 'ArrowDown') return 'down';
	return null;
}
