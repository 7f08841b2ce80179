// Which component a preview destination mounts, and how it presents the file.
import { isExternalComponent } from 'brenmoor-ui';
import { supportsPageTab } from '$lib/plugins/registries';
import type { FileFacts, PreviewComponent, PreviewDestination, PreviewPresentation, PreviewProvider } from '$lib/plugins/types';

export function previewSurfaceComponent(
	provider: PreviewProvider | null | undefined,
	destination: PreviewDestination
): PreviewComponent | undefined {
	if (!provider) return undefined;
	if (destination === 'embed' && provider.destinations?.embed !== true) return undefined;
	return provider.surface;
}

export const providerSupportsPreviewEmbed = (provider: PreviewProvider) =>
	provider.surface !== undefined && provider.destinations?.embed === true;

export { supportsPageTab as providerSupportsPageTab } from '$lib/plugins/registries';

export function previewPresentation(destination: PreviewDestination, provider: PreviewProvider | null | undefined): PreviewPresentation {
	if (destination === 'page') return 'file';
	if (destination === 'gallery' && provider && supportsPageTab(provider)) return 'file';
	return 'inspection';
}

export const isFileModePresentation = (destination: PreviewDestination, provider: PreviewProvider | null | undefined) =>
	previewPresentation(destination, provider) === 'file';

export const isFileModeHost = (destination: PreviewDestination) => destination === 'page' || destination === 'gallery';

/** How a component is mounted: natively, through the adapter, or not at all. */
export function componentMountKind(component: unknown): 'native' | 'adapted' | null {
	if (typeof component === 'function') return 'native';
	if (isExternalComponent(component)) return 'adapted';
	return null;
}

/** A throwing `isEditable` counts as not editable. */
export function providerIsEditable(provider: PreviewProvider, file: FileFacts): boolean {
	if (typeof provider.isEditable !== 'function') return false;
	try {
		return provider.isEditable(file) === true;
	} catch {
		return false;
	}
}
