// Whether tiles draw thumbnails at all (the "thumbnails.enabled" preference); on until the window says otherwise.
import { getCore } from '$lib/app/core.svelte';

export function thumbnailsEnabled(): boolean {
	try {
		return getCore().config.thumbnailsEnabled !== false;
	} catch {
		return true;
	}
}
