// Each viewer's session reads its file: a file shown again once its viewers let it go shows
// what it holds now, and a file made at a renamed one's old name shows its own content.
import { describe, expect, it, vi } from 'vitest';
import { PreviewSessionRegistry } from '$lib/preview/preview-session-registry';
import type { FileFacts, PreviewAPI, PreviewProvider, PreviewSession } from '$lib/plugins/types';
import { openSpreadsheetStore, type SpreadsheetStore } from './spreadsheet/spreadsheet-store.svelte';
import { DatabaseStore, openDatabase } from './database/database-store.svelte';
import { openHtmlDocument, type HtmlDocumentController } from './html/html-document.svelte';

const disk = new Map<string, string>();
const settle = () => new Promise((r) => setTimeout(r, 0));

const kinds: [string, string, (file: FileFacts) => PreviewSession, (s: PreviewSession) => string][] = [
	[
		'a spreadsheet',
		'/d/sheet.csv',
		(file) =>
			openSpreadsheetStore(file, {
				readBytes: async (path) => ({ content: new TextEncoder().encode(`v\n${disk.get(path)}\n`), revision: disk.get(path)! }),
				writeBytes: async () => ({ status: 'saved', revision: 'w' }),
				confirmWorkbookRewrite: async () => true,
				emitSaved: () => {}
			}),
		(s) => (s as SpreadsheetStore).data[0]?.cells[0]?.formatted ?? ''
	],
	[
		'a database',
		'/d/base.db',
		(file) =>
			openDatabase(
				file,
				new DatabaseStore((async (name: string, args: { path: string }) =>
					name === 'sqlite_preview_list_tables_cmd'
						? { path: args.path, tables: [{ name: 't', rowCount: 1 }] }
						: { columns: ['v'], rows: [[disk.get(args.path)]], totalCount: 1, offset: 0, limit: 100 }) as never)
			),
		(s) => String((s as DatabaseStore).rows[0]?.v ?? '')
	],
	[
		'an HTML page',
		'/d/page.html',
		(file) =>
			openHtmlDocument(file, {
				read: async (path) => ({ text: disk.get(path)!, revision: disk.get(path)! }),
				write: async () => ({ status: 'saved', revision: 'w' }) as never,
				stat: async (path) => ({ size: disk.get(path)!.length }),
				emitSaved: () => {}
			}),
		(s) => (s as HtmlDocumentController).content
	]
];

describe('a file shown again', () => {
	it.each(kinds)('%s shows what its file holds now, and a new file at a renamed one’s old name its own', async (_, path, open, shown) => {
		const registry = new PreviewSessionRegistry();
		const provider = { id: `p${path}`, name: 'p', createSession: ({ file }: { file: FileFacts }) => open(file) } as unknown as PreviewProvider;
		const file = { path, name: path.slice(3), is_file: true, is_dir: false, size: 10 } as FileFacts;
		const showsThenLetsGo = async (text: string) => {
			const lease = (await registry.acquire(provider, file, {} as PreviewAPI))!;
			await vi.waitFor(() => expect(shown(lease.session)).toBe(text));
			lease.release();
			await settle();
		};
		disk.set(path, 'first');
		await showsThenLetsGo('first');
		disk.set(path, 'changed');
		await showsThenLetsGo('changed');
		// Renamed by another program while shown nowhere; a new file made at the old name.
		disk.set(`${path}.old`, 'changed');
		disk.set(path, 'brand new');
		await showsThenLetsGo('brand new');
	});
});
