// The built-in spreadsheet preview: CSV, TSV and workbooks as an editable grid saved in the
// file's own format. Its store, and the libraries behind it, load when the first one opens.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { lowerExtension } from '../text-file/text-file-format';
import { READ_ONLY_EXTENSIONS, SPREADSHEET_EXTENSIONS } from './spreadsheet-constants';

const CsvPreview = lazyComponent(() => import('./CsvPreview.svelte'));
const CsvThumbnail = lazyComponent(() => import('./CsvThumbnail.svelte'));


export const spreadsheetPreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.spreadsheet.preview',
	name: 'Spreadsheet Preview',
	priority: 100,
	extensions: SPREADSHEET_EXTENSIONS,
	mimeTypes: [
		'text/csv',
		'text/tab-separated-values',
		'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
		'application/vnd.ms-excel',
		'application/vnd.oasis.opendocument.spreadsheet'
	],
	canHandle: (file: FileFacts) => SPREADSHEET_EXTENSIONS.includes(lowerExtension(file.name || file.path)),
	destinations: { pageTab: true, embed: true },
	surface: CsvPreview,
	createSession: async ({ file }) => {
		const [{ openSpreadsheetStore }, { spreadsheetHost }] = await Promise.all([
			import('./spreadsheet-store.svelte'),
			import('./spreadsheet-host')
		]);
		return openSpreadsheetStore(file, spreadsheetHost());
	},
	thumbnail: CsvThumbnail,
	overridesDoubleClick: true,
	// XLS and ODS are shown, never written.
	isEditable: (file: FileFacts) => !READ_ONLY_EXTENSIONS.includes(lowerExtension(file.name || file.path))
};

export const spreadsheetPlugin = (): QuorexPlugin => ({
	id: 'quorex.spreadsheet',
	name: 'Spreadsheet',
	version: '1.0.0',
	providers: [spreadsheetPreviewProvider]
});
