// The history handle a host binds for its own Undo and Redo buttons.
import type { MarkdownEditor } from './markdown-editor.svelte';

export class EditorHistoryHandle {
	canUndo = $state(false);
	canRedo = $state(false);

	constructor(private readonly editor: MarkdownEditor) {}

	undo(): boolean {
		const ok = this.editor.undo();
		this.sync();
		return ok;
	}

	redo(): boolean {
		const ok = this.editor.redo();
		this.sync();
		return ok;
	}

	sync(): void {
		this.canUndo = this.editor.canUndo;
		this.canRedo = this.editor.canRedo;
	}
}
