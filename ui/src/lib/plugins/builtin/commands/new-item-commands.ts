// New-item commands: the New dropdown, its file and folder creators, and the folder menu's New submenu.
import { SystemIcons, type MenuItem } from 'brenmoor-ui';
import { explorerOf, paneOf, type BuiltinCommandHost, type CommandPane } from './host';
import type { BuiltinCommand, BuiltinCommandContext, BuiltinCommandProvider } from './types';

export const NEW_ITEM_PROVIDER_ID = 'quorex.commands.newItem';

/** Property types of the Add Property family, in menu order. */
export const PROPERTY_TYPES: ReadonlyArray<[type: string, label: string, description: string]> = [
	['text', 'Text', 'Single line text'],
	['select', 'Select', 'Single choice from options'],
	['multi-select', 'Multi-select', 'Multiple choices with colors'],
	['tags', 'Tags', 'Shared tags with optional icons'],
	['status', 'Status', 'Workflow status indicator'],
	['rating', 'Rating', '1-5 star rating'],
	['url', 'URL', 'Clickable link'],
	['date', 'Date', 'Date with optional time/range'],
	['calendar', 'Calendar', 'Shared calendar date for this workspace'],
	['time', 'Time', 'Elapsed time with a stopwatch'],
	['number', 'Number', 'Numeric value'],
	['boolean', 'Checkbox', 'Yes/No toggle'],
	['relation', 'Relation', 'Link to files in a Workspace Folder'],
	['rollup', 'Rollup', 'Summarize values through a Relation'],
	['formula', 'Formula', 'Calculate a live value from other properties']
];

const noPath = (ctx: BuiltinCommandContext) => !ctx.currentPath;

function newFolder(pane: CommandPane | undefined, folder?: string): Promise<unknown> {
	return pane?.openNewFolderModal?.(folder) ?? Promise.resolve();
}

function newFile(pane: CommandPane | undefined, extension: string, openPageTab: boolean, folder?: string): Promise<unknown> {
	return pane?.openNewFileModal?.(extension, '', { openPageTab }, folder) ?? Promise.resolve();
}

export function newItemCommands(host: BuiltinCommandHost): BuiltinCommand[] {
	const folder: BuiltinCommand = {
		id: 'core.file.newFolder',
		label: 'Folder',
		icon: SystemIcons.folderAdd,
		category: 'File',
		contextKeys: ['always'],
		menuGroup: 'file',
		disabled: noPath,
		shortcut: { defaults: ['CmdOrCtrl+Shift+N'] },
		action: (ctx) => newFolder(paneOf(ctx, host))
	};
	const markdown: BuiltinCommand = {
		id: 'core.file.newMarkdown',
		label: 'Markdown File',
		icon: SystemIcons.markdown,
		category: 'File',
		contextKeys: ['always'],
		menuGroup: 'file',
		disabled: noPath,
		action: (ctx) => newFile(paneOf(ctx, host), 'md', true)
	};
	const csv: BuiltinCommand = {
		id: 'core.file.newCsv',
		label: 'Spreadsheet (CSV)',
		icon: SystemIcons.table,
		category: 'File',
		contextKeys: ['always'],
		menuGroup: 'file',
		disabled: noPath,
		action: (ctx) => newFile(paneOf(ctx, host), 'csv', false)
	};
	// The Workspace property flows and the saved-view dialog come with their own features; until then
	// these stay registered but hidden.
	const propertyTypes: BuiltinCommand[] = PROPERTY_TYPES.map(([type, label, description]) => ({
		id: `core.workspace.addProperty.${type}`,
		label,
		description,
		category: 'Collection',
		contextKeys: ['always'],
		menuGroup: 'workspace',
		when: () => false,
		action: () => {}
	}));
	const addProperty: BuiltinCommand = {
		id: 'core.workspace.addProperty',
		label: 'Add Property',
		icon: SystemIcons.workspaceProperties,
		category: 'Collection',
		contextKeys: ['always'],
		menuGroup: 'workspace',
		when: () => false,
		children: propertyTypes,
		action: () => {}
	};
	const savedView: BuiltinCommand = {
		id: 'core.savedView.create',
		label: 'New saved view',
		icon: SystemIcons.add,
		category: 'View',
		contextKeys: ['always'],
		menuGroup: 'savedView',
		when: () => false,
		disabled: noPath,
		action: () => {}
	};
	const parent: BuiltinCommand = {
		id: 'core.file.new',
		label: 'New',
		tooltip: 'Create new',
		icon: SystemIcons.add,
		category: 'File',
		contextKeys: ['always'],
		disabled: noPath,
		defaultPlacements: [{ area: 'toolbar', priority: 50 }],
		children: [folder, markdown, csv, addProperty, savedView],
		action: () => {}
	};
	return [parent, folder, markdown, csv, addProperty, savedView];
}

export function newItemCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return { type: 'command', id: NEW_ITEM_PROVIDER_ID, name: 'New Item Commands', commands: newItemCommands(host) };
}

/** The "New" submenu of a right-clicked folder: each item creates inside that folder. */
export function buildNewItemContextSubmenu(pane: CommandPane | undefined, folder: string): MenuItem {
	// An item created in the shown folder becomes the selection.
	const selectCreated = (created: unknown) => {
		const view = explorerOf(pane)?.viewManager;
		if (typeof created === 'string' && created && view && pane?.currentPath === folder) view.selectedPaths = [created];
	};
	const action = (id: string, label: string, icon: string, run: () => Promise<unknown>): MenuItem => ({
		type: 'action',
		id,
		label,
		icon,
		disabled: !pane || !folder,
		action: () => void run().then(selectCreated, () => {})
	});
	return {
		type: 'submenu',
		id: 'core.file.new.context',
		label: 'New',
		icon: SystemIcons.add,
		disabled: !pane || !folder,
		items: [
			action('core.file.newFolder.context', 'Folder', SystemIcons.folderAdd, () => newFolder(pane, folder)),
			action('core.file.newMarkdown.context', 'Markdown File', SystemIcons.markdown, () => newFile(pane, 'md', true, folder)),
			action('core.file.newCsv.context', 'Spreadsheet (CSV)', SystemIcons.table, () => newFile(pane, 'csv', false, folder))
		]
	};
}

