import type { PluginManager } from '../plugin-manager';
import type { QuorexPlugin } from '../types';
import { builtinViewPlugins } from '$lib/explorer/views/built-in-views';
import { builtinModulesPlugin } from './modules';

export interface BuiltinRegistrationHost {
	refreshViewModeCommands?: () => void;
	registerBuiltinThemes?: () => void;
	initializeCommunityLoader?: () => Promise<void> | void;
}

/** Built-in plug-ins in group order: previews, metadata, views, modules, commands. */
export function builtinPlugins(): QuorexPlugin[] {
	return [...builtinViewPlugins(), builtinModulesPlugin()];
}

export async function registerBuiltinPlugins(
	manager: PluginManager,
	host: BuiltinRegistrationHost = {},
	plugins: QuorexPlugin[] = builtinPlugins()
): Promise<void> {
	for (const plugin of plugins) manager.register(plugin);
	await Promise.all(plugins.map((p) => manager.activate(p.id)));
	host.refreshViewModeCommands?.();
	host.registerBuiltinThemes?.();
	await host.initializeCommunityLoader?.();
}
