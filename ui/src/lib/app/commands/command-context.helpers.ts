// Context keys and the facts of an explorer pane that commands are judged by.
import type { FileEntry } from '$lib/explorer/file-entry';
import type { PaneContext } from '$lib/layout';
import { desktopClipboardReadable, readExplorerClipboard } from './clipboard-state';
import type { Command, CommandContext, CommandContextKey } from './types';

interface PaneViewFacts {
	selectedPaths?: readonly string[];
	sortedFiles?: readonly FileEntry[];
}

interface PaneExplorerFacts {
	viewManager?: PaneViewFacts;
	workspace?: () => { isInWorkspace?: boolean; properties?: readonly unknown[] } | undefined;
}

/** The pane's view state: its explorer's view manager when it has one, else the pane's own view. */
function viewOf(pane: PaneContext): PaneViewFacts {
	const explorer = pane.explorer as PaneExplorerFacts | null;
	return explorer?.viewManager ?? (pane.view as PaneViewFacts);
}

function workspaceOf(pane: PaneContext) {
	const explorer = pane.explorer as PaneExplorerFacts | null;
	try {
		return explorer?.workspace?.();
	} catch {
		return undefined;
	}
}

/** The pane's visible, sorted entries. */
export function paneVisibleFiles(pane: PaneContext): readonly FileEntry[] {
	return viewOf(pane).sortedFiles ?? [];
}

export function paneSelectedPaths(pane: PaneContext): readonly string[] {
	return viewOf(pane).selectedPaths ?? [];
}

/** Entries whose path is selected, in list order. */
export function selectedFilesForPaths(files: readonly FileEntry[], selectedPaths: readonly string[]): FileEntry[] {
	if (selectedPaths.length === 0) return [];
	const selected = new Set(selectedPaths);
	return files.filter((f) => selected.has(f.path));
}

export function paneSelectedFiles(pane: PaneContext): FileEntry[] {
	// With nothing selected the sorted list is not read (nor sorted for an empty or loading listing).
	const paths = paneSelectedPaths(pane);
	return paths.length === 0 ? [] : selectedFilesForPaths(paneVisibleFiles(pane), paths);
}

export function paneIsWorkspace(pane: PaneContext | undefined): boolean {
	return pane ? workspaceOf(pane)?.isInWorkspace === true : false;
}

export function paneHasPropertySchema(pane: PaneContext | undefined): boolean {
	return pane ? (workspaceOf(pane)?.properties?.length ?? 0) > 0 : false;
}

export function selectionStateContextKeys(selected: readonly FileEntry[]): CommandContextKey[] {
	if (selected.length === 0) return [];
	const keys: CommandContextKey[] = ['hasSelection', selected.length === 1 ? 'hasSingleSelection' : 'hasMultiSelection'];
	if (selected.every((f) => f.is_file)) keys.push('selectionIsFile');
	else if (selected.every((f) => f.is_dir)) keys.push('selectionIsDirectory');
	else keys.push('selectionIsMixed');
	return keys;
}

/** The keys of a pane; `selected` replaces the pane's own selection (a context menu's effective one). */
export function contextKeysForPane(pane: PaneContext | undefined, selected?: readonly FileEntry[]): Set<CommandContextKey> {
	const keys = new Set<CommandContextKey>(['always']);
	if (!pane) return keys;
	const selection = selected ?? paneSelectedFiles(pane);
	for (const key of selectionStateContextKeys(selection)) keys.add(key);
	if (paneIsWorkspace(pane)) {
		keys.add('inWorkspace');
		if (selection.length > 0) keys.add('hasWorkspaceSelection');
	}
	const clipboard = readExplorerClipboard();
	if (clipboard) {
		keys.add('hasClipboard');
		if (clipboard.operation === 'cut') keys.add('clipboardIsCut');
		else if (clipboard.operation === 'copy') keys.add('clipboardIsCopy');
		else if (clipboard.operation === 'copy-symlink') keys.add('clipboardIsCopySymlink');
	} else if (desktopClipboardReadable()) {
		// A paste reads the desktop clipboard itself; a list put there a moment ago may not be known yet.
		keys.add('hasClipboard');
	}
	if (pane.navigation.canBack) keys.add('canGoBack');
	if (pane.navigation.canForward) keys.add('canGoForward');
	return keys;
}

/** The keys a command requires, or none when it lists none or lists "always". */
export function requiredContextKeys(command: Command): CommandContextKey[] {
	const keys = command.contextKeys ?? [];
	return keys.includes('always') ? [] : keys;
}

export function allRequiredContextKeysActive(required: readonly CommandContextKey[], active: ReadonlySet<CommandContextKey>): boolean {
	return required.every((k) => active.has(k));
}

/** Two tiers: the cheap key test first, then `when`. */
export function isCommandAvailable(command: Command, ctx: CommandContext): boolean {
	const required = requiredContextKeys(command);
	if (required.length > 0 && !allRequiredContextKeysActive(required, contextKeysForPane(ctx.pane, ctx.selectedFiles))) return false;
	if (!command.when) return true;
	try {
		return Boolean(command.when(ctx));
	} catch {
		// a predicate that needs a missing pane counts as false
		return false;
	}
}
