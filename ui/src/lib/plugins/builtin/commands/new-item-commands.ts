// New-item commands: the New dropdown, its file and folder creators, and the folder menu's New submenu.
import { getModalManager, SystemIcons, type MenuItem } from 'brenmoor-ui';
import { samePath } from '$lib/workspace/interface/cell-keys';
import {
	addPropertyDisabledReason,
	buildAddPropertyMenuItemsForPane,
	createPropertyForPaneFromType,
	PROPERTY_TYPE_DEFINITIONS,
	type AddPropertyPane,
	type PropertyTypeDefinition
} from '$lib/workspace/interface/properties/add-property-menu';
import type { WorkspaceManager } from '$lib/workspace/interface/workspace-manager.svelte';
import { explorerOf, paneOf, type BuiltinCommandHost, type CommandPane } from './host';
import type { BuiltinCommand, BuiltinCommandContext, BuiltinCommandProvider } from './types';

export const NEW_ITEM_PROVIDER_ID = 'quorex.commands.newItem';

/** Property types of the Add Property family, in the command catalogue's order. */
const CATALOGUE_ORDER = ['text', 'select', 'multi-select', 'tags', 'status', 'rating', 'url', 'date', 'calendar', 'time', 'number', 'boolean', 'relation', 'rollup', 'formula'];
export const PROPERTY_TYPES: readonly PropertyTypeDefinition[] = CATALOGUE_ORDER.map((t) => PROPERTY_TYPE_DEFINITIONS.find((d) => d.type === t)!);

/** A pane as the Add Property flow sees it, when it shows a folder and has a workspace manager. */
export function addPropertyPaneOf(pane: CommandPane | undefined): AddPropertyPane | undefined {
	const explorer = explorerOf(pane) as (ReturnType<typeof explorerOf> & { workspaceManager?: WorkspaceManager }) | undefined;
	const workspace = explorer?.workspaceManager;
	if (!pane || !explorer || !workspace) return undefined;
	return {
		workspace,
		id: pane.id,
		currentPath: () => pane.currentPath,
		refreshNavigation: () => pane.navigation.refresh?.() ?? explorer.refresh()
	};
}

function addPropertySubmenu(pane: CommandPane | undefined): MenuItem[] {
	const target = addPropertyPaneOf(pane);
	return target ? buildAddPropertyMenuItemsForPane(target, getModalManager()) : [];
}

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
		// The command bar matches descriptions too: "new folder" finds this one.
		description: 'Create a new folder in the current folder',
		icon: SystemIcons.folderAdd,
		category: 'File',
		contextKeys: ['always'],
		menuGroup: 'file',
		disabled: noPath,
		shortcut: { defaults: ['CmdOrCtrl+Shift+N'], shownFolderOnly: true },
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
	const reasonFor = (ctx: BuiltinCommandContext, type: string) => {
		const target = addPropertyPaneOf(paneOf(ctx, host));
		return !ctx.currentPath || !target ? 'Open a folder first.' : addPropertyDisabledReason(target.workspace, type);
	};
	const propertyTypes: BuiltinCommand[] = PROPERTY_TYPES.map(({ type, name, description }) => ({
		id: `core.workspace.addProperty.${type}`,
		label: name,
		description,
		category: 'Collection',
		contextKeys: ['always'],
		menuGroup: 'workspace',
		disabled: (ctx) => !!reasonFor(ctx, type),
		action: (ctx) => {
			const target = addPropertyPaneOf(paneOf(ctx, host));
			return target ? createPropertyForPaneFromType(target, type, getModalManager()) : undefined;
		}
	}));
	const addProperty: BuiltinCommand = {
		id: 'core.workspace.addProperty',
		label: 'Add Property',
		icon: SystemIcons.workspaceProperties,
		category: 'Collection',
		contextKeys: ['always'],
		menuGroup: 'workspace',
		disabled: noPath,
		children: propertyTypes,
		submenuItems: (ctx) => addPropertySubmenu(paneOf(ctx, host)),
		action: () => {}
	};
	const savedView: BuiltinCommand = {
		id: 'core.savedView.create',
		label: 'New saved view',
		icon: SystemIcons.add,
		category: 'View',
		contextKeys: ['always'],
		menuGroup: 'savedView',
		disabled: noPath,
		action: (ctx) => paneOf(ctx, host)?.openCreateSavedView?.()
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
			action('core.file.newCsv.context', 'Spreadsheet (CSV)', SystemIcons.table, () => newFile(pane, 'csv', false, folder)),
			...addPropertyContextItem(pane, folder),
			...savedViewContextItem(pane, folder)
		]
	};
}

/** "Add Property" acts on the pane's shown folder, so only that folder's menu offers it. */
function addPropertyContextItem(pane: CommandPane | undefined, folder: string): MenuItem[] {
	if (!pane || !folder || !samePath(pane.currentPath, folder) || !addPropertyPaneOf(pane)) return [];
	return [{ type: 'submenu', id: 'core.workspace.addProperty.context', label: 'Add Property', icon: SystemIcons.workspaceProperties, items: () => addPropertySubmenu(pane) }];
}

/** A saved view belongs to the pane's shown folder, so only that folder's menu offers one. */
function savedViewContextItem(pane: CommandPane | undefined, folder: string): MenuItem[] {
	if (!pane?.openCreateSavedView || !folder || !samePath(pane.currentPath, folder)) return [];
	const open = pane.openCreateSavedView.bind(pane);
	return [{ type: 'action', id: 'core.savedView.create.context', label: 'New saved view', icon: SystemIcons.add, action: () => void open().catch(() => {}) }];
}

