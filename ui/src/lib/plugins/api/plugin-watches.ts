// Live directory watches by plug-in id; a plug-in's deactivation ends what is left of them.
const watchesByPlugin = new Map<string, Set<{ unsubscribe(): void }>>();

export function addPluginWatch(pluginId: string, watch: { unsubscribe(): void }): void {
	let set = watchesByPlugin.get(pluginId);
	if (!set) watchesByPlugin.set(pluginId, (set = new Set()));
	set.add(watch);
}

export function dropPluginWatch(pluginId: string, watch: { unsubscribe(): void }): void {
	const set = watchesByPlugin.get(pluginId);
	set?.delete(watch);
	if (set?.size === 0) watchesByPlugin.delete(pluginId);
}

/** Ends every directory watch the plug-in still holds. */
export function endPluginFileWatches(pluginId: string): void {
	const watches = watchesByPlugin.get(pluginId);
	watchesByPlugin.delete(pluginId);
	for (const watch of watches ?? []) watch.unsubscribe();
}

export const pluginWatchCount = (pluginId: string) => watchesByPlugin.get(pluginId)?.size ?? 0;
