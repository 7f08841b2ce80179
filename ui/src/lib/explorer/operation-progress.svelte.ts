// The progress overlay of a long paste: its text while one runs, else null; and the text of a paste's or a drop's progress.
import type { DragOperation } from './drag-drop/drop-markers';

class PasteProgress {
	message = $state<string | null>(null);
}

export const pasteProgress = new PasteProgress();

export function progressMessage(operation: DragOperation, count: number): string {
	return `${operation === 'copy' ? 'Copying' : 'Moving'} ${count} ${count === 1 ? 'file' : 'files'}...`;
}
