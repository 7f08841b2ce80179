// Local files reach the page through the server's local-file route.
import { configureKitPlatform } from 'brenmoor-ui/utils/platform';
import { encodeHeaderPath } from '$lib/core/bridge';

export const LOCAL_FILE_ROUTE = '/__quorex/asset/';

/**
 * The page's address of an absolute local path. The whole path is percent-encoded, slashes
 * too, so a "#", "?" or "%" in a name reaches the server as part of the name.
 */
export function localFileUrl(path: string): string {
	return LOCAL_FILE_ROUTE + encodeHeaderPath(path.startsWith('/') ? path.slice(1) : path);
}

/**
 * The address of a file a community plug-in was given: the route asks the core's plug-in guard
 * for it again on every request, so a path swapped for a link afterwards is refused.
 */
export function pluginFileUrl(path: string, pluginId: string): string {
	return `${localFileUrl(path)}?plugin=${encodeURIComponent(pluginId)}`;
}

/** The address the window hands out: a community plug-in's carries its id for the route's guard. */
export const assetAddress = (path: string, plugin?: string): string => (plugin ? pluginFileUrl(path, plugin) : localFileUrl(path));

/** Makes the kit's images and file links ask the local-file route. */
export function configureLocalFiles(): void {
	configureKitPlatform({ convertFileSrc: localFileUrl });
}
