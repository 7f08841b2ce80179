// Connects the close guard to this window: its registries, layout, modals and the shell.
import { getModalManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { PAGE_TAB_MODULE } from '$lib/app/center-locations';
import { promptLayoutSaveFailure } from '$lib/layout';
import { previewSessionRegistry } from '$lib/preview/preview-session-registry';
import { loadedFileNoteDocuments, loadedMarkdownDocuments } from '../markdown/note-documents';
import { setupMarkdownAutosaveWindowClose } from './close-guard';
import type { AutosaveBlockedDocument, AutosaveCloseAction } from './autosave-types';

interface TabLike {
	id: string;
	moduleInstance?: { type: string; state: unknown };
}

interface DocumentRegistry {
	finalizeAll(): Promise<boolean>;
	blockedDocuments(): AutosaveBlockedDocument[];
	retryAll(): Promise<boolean>;
	discardAllPending(): void;
}

/** A registry as the close guard asks it; before its code has loaded no document is open. */
const whenLoaded = (registry: () => DocumentRegistry | null): DocumentRegistry => ({
	finalizeAll: async () => (await registry()?.finalizeAll()) ?? true,
	blockedDocuments: () => registry()?.blockedDocuments() ?? [],
	retryAll: async () => (await registry()?.retryAll()) ?? true,
	discardAllPending: () => registry()?.discardAllPending()
});

export function installWindowCloseGuard(core: Core, tabs: () => TabLike[], switchToTab: (id: string) => void): () => void {
	const modals = getModalManager();
	const label = () => core.bridge.windowLabel();
	const layouts = core.layouts as unknown as { flush?(): Promise<void>; discardPendingChanges?(): void } | null;
	const modules = core.modules as unknown as { flush?(): Promise<void> } | null;
	return setupMarkdownAutosaveWindowClose({
		markdown: whenLoaded(loadedMarkdownDocuments),
		fileNotes: whenLoaded(loadedFileNoteDocuments),
		sessions: previewSessionRegistry,
		finalizeModules: () => core.plugins.finalizeModuleInstances(),
		layouts:
			layouts?.flush && layouts.discardPendingChanges
				? { flush: () => layouts.flush!(), discardPendingChanges: () => layouts.discardPendingChanges!() }
				: null,
		flushModules: async () => {
			await modules?.flush?.();
		},
		promptLayoutSaveFailure: (error) => promptLayoutSaveFailure(modals, error),
		// The summary's code loads when a close first needs it, not with the window.
		openSummary: async (documents) =>
			modals.open<AutosaveCloseAction>((await import('./AutosaveCloseSummaryModal.svelte')).default, { documents }),
		alert: (options) => modals.alert(options),
		resolve: (document) => {
			const tab = tabs().find(
				(t) => t.moduleInstance?.type === PAGE_TAB_MODULE && (t.moduleInstance.state as { subjectPath?: string })?.subjectPath === document.path
			);
			if (tab) switchToTab(tab.id);
		},
		destroy: () => core.bridge.invokePlugin('window', 'destroy', { label: label() }),
		listenCloseRequested: (handler) => core.bridge.listen('close-requested', handler),
		setCloseGuard: (on) => core.bridge.invokePlugin('window', 'set_close_guard', { label: label(), value: on })
	});
}
