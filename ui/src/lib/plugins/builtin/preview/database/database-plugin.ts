// SQLite files: their user tables, one page of rows at a time, read by the core read-only.
import type { FileFacts, PreviewProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import { DATABASE_EXTENSIONS, isDatabaseFileName } from './database-files';

const DatabasePreview = lazyComponent(() => import('./DatabasePreview.svelte'));
const DatabaseToolbar = lazyComponent(() => import('./DatabaseToolbar.svelte'));

export const databasePreviewProvider: PreviewProvider = {
	type: 'preview',
	id: 'quorex.database.preview',
	name: 'Database Preview',
	priority: 100,
	extensions: DATABASE_EXTENSIONS,
	mimeTypes: ['application/x-sqlite3', 'application/vnd.sqlite3'],
	categories: ['database'],
	canHandle: (file: FileFacts) => isDatabaseFileName(file.name || file.path),
	surface: DatabasePreview,
	createSession: async ({ file }) => (await import('./database-store.svelte')).openDatabase(file),
	toolbar: DatabaseToolbar,
	destinations: { pageTab: true, embed: true },
	overridesDoubleClick: true
};

export const databasePlugin = (): QuorexPlugin => ({
	id: 'quorex.database',
	name: 'Database',
	version: '1.0.0',
	providers: [databasePreviewProvider]
});
