// Local files reach the page through the server's local-file route. An address there says whose it
// is: the window's own carry the run's key ahead of the path, a plug-in's carry its id and the grant
// made for that id; the route refuses any other, so an address a plug-in typed reaches nothing.
import { configureKitPlatform } from 'brenmoor-ui/utils/platform';
import { encodeHeaderPath, localFileKey } from '$lib/core/bridge';

export const LOCAL_FILE_ROUTE = '/__quorex/asset/';

/** The window's own part of the route: its addresses (and relative ones made from them) carry the key. */
export function ownFileRoute(): string {
	const key = localFileKey();
	return key ? `${LOCAL_FILE_ROUTE}${key}/` : LOCAL_FILE_ROUTE;
}

/**
 * The page's address of an absolute local path. The whole path is percent-encoded, slashes
 * too, so a "#", "?" or "%" in a name reaches the server as part of the name.
 */
export function localFileUrl(path: string): string {
	return ownFileRoute() + encodeHeaderPath(path.startsWith('/') ? path.slice(1) : path);
}

const hex = (bytes: ArrayBuffer) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');

/** HMAC-SHA-256 of the plug-in id under the key's text, as the core makes it. */
async function pluginGrant(pluginId: string): Promise<string> {
	const key = localFileKey();
	if (!key) return '';
	const encoder = new TextEncoder();
	const hmac = await crypto.subtle.importKey('raw', encoder.encode(key), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
	return hex(await crypto.subtle.sign('HMAC', hmac, encoder.encode(pluginId)));
}

/**
 * The address of a file a community plug-in was given: the route asks the core's plug-in guard
 * for it again on every request, for the plug-in the grant was made for, so a path swapped for a
 * link afterwards is refused.
 */
export async function pluginFileUrl(path: string, pluginId: string): Promise<string> {
	const file = LOCAL_FILE_ROUTE + encodeHeaderPath(path.startsWith('/') ? path.slice(1) : path);
	return `${file}?plugin=${encodeURIComponent(pluginId)}&grant=${await pluginGrant(pluginId)}`;
}

/** The address the window hands out: a community plug-in's carries its id and grant for the route's guard. */
export const assetAddress = (path: string, plugin?: string): string | Promise<string> => (plugin ? pluginFileUrl(path, plugin) : localFileUrl(path));

/** Makes the kit's images and file links ask the local-file route. */
export function configureLocalFiles(): void {
	configureKitPlatform({ convertFileSrc: localFileUrl });
}
