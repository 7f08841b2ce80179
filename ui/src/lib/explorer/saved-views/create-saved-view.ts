// The create flow of a saved view: the dialog, then the new view saved, made active and applied.
import { getModalManager, getToastManager } from 'brenmoor-ui';
import { getProviderRegistries } from '$lib/plugins/registries';
import type { PaneSavedViews } from '$lib/layout/views/pane-saved-views.svelte';
import CreateSavedViewDialog from './CreateSavedViewDialog.svelte';
import type { CreateSavedViewChoice } from './saved-views-bar';

export async function openCreateSavedViewFlow(views: PaneSavedViews, currentMode: string, hasProperties: boolean): Promise<void> {
	const modes = getProviderRegistries()
		.views.getAvailableViews(hasProperties)
		.map((p) => ({ id: p.id, name: p.name, icon: p.icon }));
	const choice = await getModalManager().open<CreateSavedViewChoice | null>(
		CreateSavedViewDialog,
		{ modes, initialMode: currentMode, existingNames: views.savedViews.map((v) => v.name) },
		{ closeOnBackdrop: false, closeOnEscape: true }
	);
	if (!choice) return;
	try {
		await views.createSavedView(choice.name, choice.viewMode);
	} catch (err) {
		void getToastManager().error(err instanceof Error ? err.message : String(err));
	}
}
