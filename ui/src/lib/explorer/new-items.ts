// Names and paths of new and renamed items.
import { detectSeparator, fileIcon, focusField } from 'brenmoor-ui';

export function newFileModalTitle(extension = ''): string {
	const ext = extension.trim().toLowerCase();
	if (!ext) return 'New File';
	if (ext === 'md') return 'New Markdown File';
	if (ext === 'csv') return 'New Spreadsheet (CSV)';
	return `New ${ext.toUpperCase()} File`;
}

/** The name as created: the extension appended unless the name already ends with it. */
export function newFileName(typed: string, extension = ''): string {
	const name = typed.trim();
	const ext = extension.trim();
	if (!ext || name.toLowerCase().endsWith('.' + ext.toLowerCase())) return name;
	return `${name}.${ext}`;
}

const ROOT = /^(?:[A-Za-z]:[\\/]?|\\\\[^\\]+\\[^\\]+\\?|\/)$/;

/** The folder without trailing separators, then the separator and the name; a root keeps its own. */
export function childPath(folder: string, name: string): string {
	const sep = detectSeparator(folder);
	if (ROOT.test(folder)) return folder.endsWith(sep) ? folder + name : folder + sep + name;
	return folder.replace(/[\\/]+$/, '') + sep + name;
}

/** Why a new item's name cannot be used, or null: no separators, no "." or "..". */
export function newItemNameProblem(name: string, emptyMessage: string): string | null {
	const trimmed = name.trim();
	if (trimmed === '') return emptyMessage;
	if (/[\\/]/.test(trimmed)) return 'Name cannot contain "/" or "\\"';
	if (trimmed === '.' || trimmed === '..') return 'Name cannot be "." or ".."';
	if (/[\u0000-\u001f]/.test(trimmed)) return 'Name cannot contain control characters';
	return null;
}

const RENAME_FORBIDDEN = /[<>:"/\\|?*]/;
export const INVALID_FILENAME_MESSAGE = 'Invalid characters in filename';

export type RenamePlan = { kind: 'unchanged' } | { kind: 'invalid'; message: string } | { kind: 'rename'; newName: string };

export function planRename(currentName: string, typed: string): RenamePlan {
	const name = typed.trim();
	if (name === '' || name === currentName) return { kind: 'unchanged' };
	if (RENAME_FORBIDDEN.test(name) || name === '.' || name === '..') return { kind: 'invalid', message: INVALID_FILENAME_MESSAGE };
	return { kind: 'rename', newName: name };
}

/** The part of a name that renaming selects first: up to the last "." of a file, else everything. */
export function editableNameRange(name: string, isFolder: boolean): [number, number] {
	const dot = name.lastIndexOf('.');
	if (isFolder || dot <= 0) return [0, name.length];
	return [0, dot];
}

/**
 * Focuses the field with its editable part selected at once, so the first letter typed replaces it.
 * A menu that closes in the same frame may hand the focus back to where it was: the next frame takes
 * it again, selecting anew only while nothing has been typed.
 */
export function selectNameText(input: HTMLInputElement, isFolder: boolean): void {
	const original = input.value;
	const select = () => {
		focusField(input);
		const [start, end] = editableNameRange(input.value, isFolder);
		input.setSelectionRange(start, end);
	};
	select();
	requestAnimationFrame(() => {
		if (!input.isConnected || document.activeElement === input) return;
		if (input.value === original) select();
		else input.focus();
	});
}

export function handleRenameKeydown(event: KeyboardEvent, text: string, confirm: (text: string) => void, cancel: () => void): void {
	if (event.key === 'Enter') {
		event.preventDefault();
		confirm(text);
	} else if (event.key === 'Escape') {
		event.preventDefault();
		cancel();
	}
}

/** The generic document icon without an extension, else the icon of a file named "new.<ext>". */
export function newFileModalIcon(extension = ''): string {
	const ext = extension.trim();
	return fileIcon(ext ? `new.${ext}` : 'new');
}
