// Text reads and the revision-checked text writes. A conflict or a missing file is a
// successful reply that the editor decides on; only real failures reject.
import { invoke } from '$lib/core/bridge';
import { normalizeBinaryReadPayload } from './binary-ipc';

export type TextFileSnapshot = { content: string; revision: string };

export type TextWriteResult =
	| { status: 'saved'; revision: string }
	| { status: 'conflict'; actual_revision: string | null };

export type AutosaveResult =
	| { status: 'saved'; revision: string }
	| { status: 'conflict'; actual_revision: string }
	| { status: 'missing' };

export type TextWriteOptions = { expectedRevision: string | null; overwrite?: boolean };

export function readTextFile(path: string): Promise<string> {
	return invoke<string>('read_text_file_cmd', { path });
}

/** Replaces the whole file with the text. */
export function writeTextFile(path: string, content: string): Promise<void> {
	return invoke<void>('write_text_file_cmd', { path, content });
}

export function readMarkdownFile(path: string): Promise<TextFileSnapshot> {
	return invoke<TextFileSnapshot>('read_markdown_file_cmd', { path });
}

export function readPluginTextFile(path: string): Promise<TextFileSnapshot> {
	return invoke<TextFileSnapshot>('read_plugin_text_file_cmd', { path });
}

/** At most the first 32 lines or 32 KiB, cut back to the last whole character. */
export function readTextThumbnailPrefix(path: string): Promise<string> {
	return invoke<string>('read_text_thumbnail_prefix_cmd', { path });
}

export async function readBinaryThumbnailPrefix(path: string): Promise<Uint8Array> {
	return normalizeBinaryReadPayload(await invoke<unknown>('read_binary_thumbnail_prefix_cmd', { path }));
}

export function writePluginTextFile(
	path: string,
	content: string,
	{ expectedRevision, overwrite = false }: TextWriteOptions
): Promise<TextWriteResult> {
	return invoke<TextWriteResult>('write_plugin_text_file_cmd', {
		path,
		content,
		expectedRevision,
		overwrite: overwrite === true
	});
}

/** Writes only over the revision the editor last saw, unless `force` (which also recreates a deleted file). */
export function autosaveMarkdownFile(
	path: string,
	content: string,
	expectedRevision: string,
	{ force = false }: { force?: boolean } = {}
): Promise<AutosaveResult> {
	return invoke<AutosaveResult>('autosave_markdown_file_cmd', {
		path,
		content,
		expectedRevision,
		force: force === true
	});
}
