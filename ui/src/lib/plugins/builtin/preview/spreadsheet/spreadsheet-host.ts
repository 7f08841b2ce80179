// The core's side of a spreadsheet store: bytes with their revision, revision-checked writes.
import { getModalManager } from 'brenmoor-ui';
import { getEventManager } from '$lib/app/events';
import { readPluginBinaryFile, writePluginBinaryFile } from '$lib/shared/binary-ipc';
import type { SpreadsheetHost } from './spreadsheet-store.svelte';

export const WORKBOOK_REWRITE_WARNING = 'Saving rewrites the workbook: charts, pivot tables and macros in it are not kept.';

export function spreadsheetHost(): SpreadsheetHost {
	return {
		readBytes: (path) => readPluginBinaryFile(path),
		writeBytes: (path, bytes, options) => writePluginBinaryFile(path, bytes, options),
		confirmWorkbookRewrite: () =>
			getModalManager().confirm({ title: 'Save Workbook', message: WORKBOOK_REWRITE_WARNING, confirmLabel: 'Save', danger: false }),
		emitSaved: (path) => getEventManager().emit('core.file.saved', { path })
	};
}
