// Connects the close guard to this window: its registries, layout, modals and the shell.
import { getModalManager } from 'brenmoor-ui';
import type { Core } from '$lib/app/core.svelte';
import { PAGE_TAB_MODULE } from '$lib/app/center-locations';
import { promptLayoutSaveFailure } from '$lib/layout';
import { previewSessionRegistry } from '$lib/preview/preview-session-registry';
import { markdownDocumentRegistry } from '../markdown/markdown-document.svelte';
import { fileNoteDocumentRegistry } from '../file-note/file-note-document.svelte';
import AutosaveCloseSummaryModal from './AutosaveCloseSummaryModal.svelte';
import { setupMarkdownAutosaveWindowClose } from './close-guard';
import type { AutosaveCloseAction } from './autosave-types';

interface TabLike {
	id: string;
	moduleInstance?: { type: string; state: unknown };
}

export function installWindowCloseGuard(core: Core, tabs: () => TabLike[], switchToTab: (id: string) => void): () => void {
	const modals = getModalManager();
	const label = () => core.bridge.windowLabel();
	const layouts = core.layouts as unknown as { flush?(): Promise<void>; discardPendingChanges?(): void } | null;
	const modules = core.modules as unknown as { flush?(): Promise<void> } | null;
	return setupMarkdownAutosaveWindowClose({
		markdown: markdownDocumentRegistry,
		fileNotes: fileNoteDocumentRegistry,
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
		openSummary: (documents) => modals.open<AutosaveCloseAction>(AutosaveCloseSummaryModal, { documents }),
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
