// Command records: what providers hand the command manager and what its surfaces read.
import type { Component, Snippet } from 'svelte';
import type { MenuItem, ToastOptions } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { PaneContext } from '$lib/layout';
import type { ShortcutDefinition } from '../shortcuts/shortcut-parser';

export const COMMAND_CONTEXT_KEYS = [
	'always',
	'hasSelection',
	'hasSingleSelection',
	'hasMultiSelection',
	'selectionIsFile',
	'selectionIsDirectory',
	'selectionIsMixed',
	'inWorkspace',
	'hasWorkspaceSelection',
	'hasClipboard',
	'clipboardIsCut',
	'clipboardIsCopy',
	'clipboardIsCopySymlink',
	'canGoBack',
	'canGoForward'
] as const;

export type CommandContextKey = (typeof COMMAND_CONTEXT_KEYS)[number];

/** Built afresh (or taken from the manager's cache) for every check and run; commands never keep it. */
export interface CommandContext {
	pane?: PaneContext;
	selectedFiles: FileEntry[];
	targetFile: FileEntry | null;
	currentPath: string;
	isWorkspace: boolean;
	hasPropertySchema: boolean;
	activeContextKeys: ReadonlySet<CommandContextKey>;
}

export interface CommandPresentation {
	label?: string;
	description?: string;
	icon?: string;
	searchAliases?: string[];
}

export interface CommandShortcut {
	/** Up to 3 default bindings. */
	defaults: ShortcutDefinition[];
	allowDefault?: boolean;
	/** Higher is tried first; 0 when absent. */
	priority?: number;
	/** The key acts on the shown folder tab: while another tab is shown, the key is that tab's own. */
	shownFolderOnly?: boolean;
}

export type CommandPlacementArea = 'toolbar' | 'contextMenu';

/** What every placement has: the area it puts the command in. */
export interface CommandPlacementBase {
	area: CommandPlacementArea;
}

/** What a path-bar sub-toolbar component receives. */
export interface ToolbarContext {
	pane: PaneContext | undefined;
}

/** The props of a toolbar placement's `subToolbar` component: the pane whose path bar shows it. */
export type ToolbarSubToolbarProps = ToolbarContext;

export interface ToolbarPlacementConfig extends CommandPlacementBase {
	area: 'toolbar';
	icon?: string | ((ctx: CommandContext) => string | undefined);
	/** Higher stands further left; 0 when absent. */
	priority?: number;
	fixed?: boolean;
	showLabel?: boolean;
	/** Dropdown chevron on commands with children; true when absent. */
	showArrow?: boolean;
	active?: (ctx: CommandContext) => boolean;
	badgeCount?: (ctx: CommandContext) => number | null | undefined;
	/** Shown under the path bar while the button is on; receives `ToolbarSubToolbarProps`. */
	subToolbar?: Component<any>;
}

export interface ContextMenuSubmenu {
	id: string;
	label: string;
	icon?: string;
}

export interface ContextMenuPlacementConfig extends CommandPlacementBase {
	area: 'contextMenu';
	/** Absent counts as "both". */
	selectionMode?: 'single' | 'multi' | 'both';
	/** Absent or null: the root level. */
	submenu?: ContextMenuSubmenu | null;
	danger?: boolean;
	/** Lower stands higher; 100 when absent. */
	order?: number;
}

export type CommandPlacement = ToolbarPlacementConfig | ContextMenuPlacementConfig;

export type CommandToast = ToastOptions | ((ctx: CommandContext) => ToastOptions | null | undefined);

export interface Command {
	id: string;
	label: string;
	description?: string;
	tooltip?: string;
	icon?: string;
	/** Every listed key must be active; absent, empty or containing "always" means no requirement. */
	contextKeys?: CommandContextKey[];
	/** False hides the command. */
	when?: (ctx: CommandContext) => boolean;
	/** True keeps the command visible but refuses to run it. */
	disabled?: (ctx: CommandContext) => boolean;
	presentation?: (ctx: CommandContext) => CommandPresentation;
	action: (ctx: CommandContext) => unknown;
	toastData?: CommandToast;
	shortcut?: CommandShortcut;
	defaultPlacements?: CommandPlacement[];
	category?: string;
	searchAliases?: string[];
	menuGroup?: string;
	children?: Command[];
	submenuItems?: (ctx: CommandContext) => MenuItem[];
	renderSnippet?: (ctx: CommandContext) => Snippet;
	/** While the command's code is still loading, the promise of it: a run waits for it and a key for it is held. */
	codeLoading?: () => Promise<unknown> | null;
}

export interface CommandProvider {
	type: 'command';
	/** Unique among providers. */
	id: string;
	/** The provider's section name in context-menu settings. */
	name: string;
	/** May be produced anew on each read. */
	readonly commands: Command[];
}

export interface CommandRegistration {
	command: Command;
	providerId: string;
}

/** One path-bar button. */
export interface ToolbarCommandItem {
	command: Command;
	placement: ToolbarPlacementConfig;
	icon: string;
	isAvailable: boolean;
	isDisabled: boolean;
	isActive: boolean;
	execute: () => Promise<boolean>;
}

