// The core's side of a spreadsheet store: bytes with their revision, revision-checked writes.
import { getModalManager } from 'brenmoor-ui';
import type { PreviewAPI } from '$lib/plugins/types';
import { readPluginBinaryFile, writePluginBinaryFile } from '$lib/shared/binary-ipc';
import type { SpreadsheetHost } from './spreadsheet-store.svelte';

export const WORKBOOK_REWRITE_WARNING = 'Saving rewrites the workbook: charts, pivot tables and macros in it are not kept.';

export function spreadsheetHost(api?: PreviewAPI): SpreadsheetHost {
	const events = api?.events as { emit(id: string, payload: unknown): void } | undefined;
	return {
		readBytes: (path) => readPluginBinaryFile(path),
		writeBytes: (path, bytes, options) => writePluginBinaryFile(path, bytes, options),
		confirmWorkbookRewrite: () =>
			getModalManager().confirm({ title: 'Save Workbook', message: WORKBOOK_REWRITE_WARNING, confirmLabel: 'Save', danger: false }),
		emitSaved: (path) => events?.emit('core.file.saved', { path })
	};
}
