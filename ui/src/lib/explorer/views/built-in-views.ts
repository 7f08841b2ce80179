// The views the explorer ships with.
import type { FileBrowserViewProvider } from '$lib/plugins/types';
import DetailsView from './details/DetailsView.svelte';
import { DETAILS_PLUGIN_ID, detailsConfigurationItems } from './details/details-settings';

export { DETAILS_PLUGIN_ID };

export const DETAILS_VIEW_PROVIDER: FileBrowserViewProvider = Object.freeze({
	type: 'view',
	id: 'details',
	name: 'Details',
	priority: 1,
	icon: 'brenmoor-mono:view-details',
	component: DetailsView,
	getConfigurationItems: detailsConfigurationItems
});

export function registerBuiltInViews(registry: {
	hasView(id: string): boolean;
	register(p: FileBrowserViewProvider, pluginId?: string): void;
}): void {
	if (!registry.hasView(DETAILS_VIEW_PROVIDER.id)) registry.register(DETAILS_VIEW_PROVIDER, DETAILS_PLUGIN_ID);
}
