// "Add view to subdirectories": confirm with a count, copy with progress, then reload the panes shown there.
import { getModalManager } from 'brenmoor-ui';
import type { PaneSavedViews } from '$lib/layout/views/pane-saved-views.svelte';
import type { SavedView } from '$lib/layout/views/saved-view-state.svelte';
import { compileHiddenGlobMatchers, DEFAULT_HIDDEN_FILE_GLOBS, isExplorerEntryGloballyVisible } from '../visibility';
import type { ExplorerPreferences } from '../view-model/view-manager.svelte';
import AddViewToSubdirectoriesDialog from './AddViewToSubdirectoriesDialog.svelte';
import CopyViewProgressDialog from './CopyViewProgressDialog.svelte';
import { collectCopyTargets, copyViewToTargets, type CopyDepth, type CopyDownBridge, type CopySummary } from './copy-view-to-subfolders';

export async function openCopyViewToSubfoldersFlow(views: PaneSavedViews, view: SavedView, bridge: CopyDownBridge, prefs: ExplorerPreferences): Promise<void> {
	const scope = views.scope;
	if (!scope) return;
	// The hidden-files setting and globs of the moment the dialog opened.
	const showHidden = prefs.show_hidden_files === true;
	const globs = compileHiddenGlobMatchers(prefs.hidden_file_globs ?? DEFAULT_HIDDEN_FILE_GLOBS);
	const visible = (entry: { name: string; path: string }) => isExplorerEntryGloballyVisible(entry.name, entry.path, showHidden, globs);
	const modals = getModalManager();
	const targets = await modals.open<string[] | null>(
		AddViewToSubdirectoriesDialog,
		{ viewName: view.name, collect: (depth: CopyDepth) => collectCopyTargets(scope, depth, visible, bridge) },
		{ closeOnBackdrop: false, closeOnEscape: true }
	);
	if (!targets || targets.length === 0) return;
	const copy = structuredClone($state.snapshot(view)) as SavedView;
	let summary: CopySummary | null = null;
	await modals.open<CopySummary | null>(
		CopyViewProgressDialog,
		{
			viewName: view.name,
			total: targets.length,
			run: async (options: Parameters<typeof copyViewToTargets>[3]) => {
				summary = await copyViewToTargets(copy, targets, bridge, options);
				return summary;
			}
		},
		{ closeOnBackdrop: false, closeOnEscape: false }
	);
	if (summary && (summary as CopySummary).added > 0) views.reloadScopes(targets);
}
