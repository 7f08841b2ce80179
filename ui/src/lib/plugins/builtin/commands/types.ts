// The command records the built-in providers hand to the command manager.
import type { MenuItem } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';

export type CommandContextKey =
	| 'always'
	| 'hasSelection'
	| 'hasSingleSelection'
	| 'hasMultiSelection'
	| 'selectionIsFile'
	| 'selectionIsDirectory'
	| 'selectionIsMixed'
	| 'inWorkspace'
	| 'hasWorkspaceSelection'
	| 'hasClipboard'
	| 'clipboardIsCut'
	| 'clipboardIsCopy'
	| 'clipboardIsCopySymlink'
	| 'canGoBack'
	| 'canGoForward';

/** What every predicate and action of a command receives. */
export interface BuiltinCommandContext {
	pane?: unknown;
	selectedFiles: FileEntry[];
	targetFile: FileEntry | null;
	currentPath: string;
	isWorkspace?: boolean;
	hasPropertySchema?: boolean;
	activeContextKeys?: ReadonlySet<string>;
}

export type ShortcutDefinition = string | { mac: string; other: string };

export interface ToolbarPlacement {
	area: 'toolbar';
	priority?: number;
	showLabel?: boolean;
	icon?: string | ((ctx: BuiltinCommandContext) => string);
	active?: (ctx: BuiltinCommandContext) => boolean;
}

export interface ContextMenuPlacement {
	area: 'contextMenu';
	selectionMode?: 'single' | 'multi' | 'both';
	submenu?: { id: string; label: string; icon?: string } | null;
	danger?: boolean;
	order?: number;
}

export type CommandPlacement = ToolbarPlacement | ContextMenuPlacement;

export interface ToastEntry {
	id?: string;
	message: string;
	description?: string;
	variant?: 'success' | 'error' | 'warning' | 'info';
	duration?: number;
	dismissible?: boolean;
}

export interface BuiltinCommand {
	id: string;
	label: string;
	description?: string;
	tooltip?: string;
	icon?: string;
	category?: string;
	contextKeys?: CommandContextKey[];
	when?: (ctx: BuiltinCommandContext) => boolean;
	disabled?: (ctx: BuiltinCommandContext) => boolean;
	action: (ctx: BuiltinCommandContext) => unknown;
	shortcut?: { defaults: ShortcutDefinition[]; priority?: number; allowDefault?: boolean };
	defaultPlacements?: CommandPlacement[];
	searchAliases?: string[];
	menuGroup?: string;
	children?: BuiltinCommand[];
	submenuItems?: (ctx: BuiltinCommandContext) => MenuItem[];
	toastData?: ToastEntry | ((ctx: BuiltinCommandContext) => ToastEntry | null | undefined);
}

export interface BuiltinCommandProvider {
	type: 'command';
	id: string;
	name: string;
	commands: BuiltinCommand[];
}
