// A built-in preview plug-in's setting, read and written through the window's settings service.
import { getCore } from '$lib/app/core.svelte';

export function readPluginSetting(pluginId: string, key: string): unknown {
	try {
		return getCore().pluginSettings.get(pluginId, key);
	} catch {
		return undefined;
	}
}

export async function writePluginSetting(pluginId: string, key: string, value: unknown): Promise<void> {
	try {
		await getCore().pluginSettings.set(pluginId, key, value);
	} catch {
		// no window core (a test page): the choice lasts as long as the view
	}
}

/** Opens a web or mail address the way links written by people open; any other scheme does nothing. */
export async function openSafeLink(href: string): Promise<void> {
	if (!/^(https?:\/\/|mailto:)/i.test(href.trim())) return;
	const { openUserAuthoredUrl } = await import('$lib/web-browser/web-browser-open');
	await openUserAuthoredUrl(href);
}
