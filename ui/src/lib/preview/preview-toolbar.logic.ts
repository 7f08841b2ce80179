// Keyboard and close helpers shared by the preview editors.
import { getModalManager } from 'brenmoor-ui';

type KeyLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'preventDefault'>;
type Confirm = (options: { title: string; message: string; confirmLabel: string; danger: boolean }) => Promise<boolean>;

const modalConfirm: Confirm = (options) => getModalManager().confirm(options);

export const isPreviewEditorSaveShortcut = (event: KeyLike) => (event.ctrlKey || event.metaKey) && event.key === 's';

/** Starts the save without waiting for it. */
export function handlePreviewEditorSaveShortcut(event: KeyLike, onSave: () => unknown): boolean {
	if (!isPreviewEditorSaveShortcut(event)) return false;
	event.preventDefault();
	void Promise.resolve()
		.then(onSave)
		.catch((err) => console.error('Preview save failed', err));
	return true;
}

export async function confirmDiscardUnsavedChanges(isDirty: boolean, confirm: Confirm = modalConfirm): Promise<boolean> {
	if (!isDirty) return true;
	return confirm({
		title: 'Unsaved Changes',
		message: 'You have unsaved changes. Discard them?',
		confirmLabel: 'Discard',
		danger: true
	});
}

export async function guardPreviewEditorClose(isDirty: boolean, onClose: () => void, confirm: Confirm = modalConfirm): Promise<void> {
	if (await confirmDiscardUnsavedChanges(isDirty, confirm)) onClose();
}

export function handlePreviewEditorFullscreenKeydown(
	event: KeyLike,
	options: { isDirty: boolean; onSave?: () => unknown; onClose?: () => void; closeOnEscape?: boolean },
	confirm: Confirm = modalConfirm
): boolean {
	if (options.onSave && handlePreviewEditorSaveShortcut(event, options.onSave)) return true;
	if (event.key === 'Escape' && options.closeOnEscape !== false && options.onClose) {
		void guardPreviewEditorClose(options.isDirty, options.onClose, confirm);
		return true;
	}
	return false;
}
