// Ctrl+S (Cmd+S) for the mounted preview editors, wherever the focus is in the window: each open
// document with unsaved edits is saved once, however many surfaces show it.
import { flushCodeEditorChanges } from 'brenmoor-ui';
import { isPreviewEditorSaveShortcut } from './preview-toolbar.logic';

export interface PreviewSaveTarget {
	/** The document shown; surfaces that show one document save it once. */
	document: object;
	/** False where the surface only shows the document (an embed, a read-only file). */
	canSave(): boolean;
	isDirty(): boolean;
	save(): unknown;
}

type KeyLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'preventDefault'>;

const targets = new Set<PreviewSaveTarget>();
let listening: { win: Window; listener: (event: KeyboardEvent) => void } | null = null;

/** On the save shortcut with an editable preview mounted: suppresses the browser's save and starts the saves. */
export function handlePreviewWindowSaveShortcut(event: KeyLike): boolean {
	if (!isPreviewEditorSaveShortcut(event)) return false;
	const editable = [...targets].filter((t) => t.canSave());
	if (editable.length === 0) return false;
	event.preventDefault();
	// An edit typed a moment ago may not have reached its document yet.
	flushCodeEditorChanges();
	const started = new Set<object>();
	for (const target of editable) {
		if (started.has(target.document) || !target.isDirty()) continue;
		started.add(target.document);
		void Promise.resolve()
			.then(() => target.save())
			.catch((err) => console.error('Preview save failed', err));
	}
	return true;
}

/** Adds a surface's document to the window's save shortcut until the returned function runs. */
export function registerPreviewSaveTarget(target: PreviewSaveTarget, win: Window = window): () => void {
	targets.add(target);
	if (!listening) {
		const listener = (event: KeyboardEvent) => void handlePreviewWindowSaveShortcut(event);
		// Capture: a surface that stops the key's propagation does not keep it from saving.
		win.addEventListener('keydown', listener, true);
		listening = { win, listener };
	}
	return () => {
		targets.delete(target);
		if (targets.size === 0 && listening) {
			listening.win.removeEventListener('keydown', listening.listener, true);
			listening = null;
		}
	};
}
