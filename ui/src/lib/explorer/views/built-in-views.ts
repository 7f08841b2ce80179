// The views the explorer ships with, each an ordinary plug-in.
import type { FileBrowserViewProvider, QuorexPlugin } from '$lib/plugins/types';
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
	getConfigurationItems: detailsConfigurationItems,
	renamesInPlace: true
});

const viewPlugin = (id: string, name: string, provider: FileBrowserViewProvider): QuorexPlugin => ({
	id,
	name,
	version: '1.0.0',
	icons: provider.icon ? [provider.icon] : [],
	providers: [provider]
});

/** In registration order: details, grid, masonry, column, boards, gallery, calendar (as each exists). */
export function builtinViewPlugins(): QuorexPlugin[] {
	return [viewPlugin(DETAILS_PLUGIN_ID, 'Details View', DETAILS_VIEW_PROVIDER)];
}
