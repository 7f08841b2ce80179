// The "New" submenu of the empty space of a folder's listing.
import type { MenuItem } from 'brenmoor-ui';

export interface NewItemTarget {
	createNew(kind: 'folder' | 'file', extension?: string, openPageTab?: boolean): Promise<unknown>;
}

export function emptySpaceMenu(target: NewItemTarget): MenuItem[] {
	const action = (id: string, label: string, run: () => Promise<unknown>): MenuItem => ({
		type: 'action',
		id,
		label,
		action: () => void run()
	});
	return [
		{
			type: 'submenu',
			id: 'core.file.new.context',
			label: 'New',
			items: [
				action('core.file.newFolder.context', 'Folder', () => target.createNew('folder')),
				action('core.file.newMarkdown.context', 'Markdown File', () => target.createNew('file', 'md', true)),
				action('core.file.newCsv.context', 'Spreadsheet (CSV)', () => target.createNew('file', 'csv'))
			]
		}
	];
}
