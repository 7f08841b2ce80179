import type { PluginManager } from '../plugin-manager';
import type { QuorexPlugin } from '../types';
import { builtinViewPlugins } from '$lib/explorer/views/built-in-views';
import { builtinMetadataPlugins } from './metadata';
import { builtinModulesPlugin } from './modules';
import { terminalModulePlugin } from '$lib/terminal/terminal-plugin';
import { webBrowserModulePlugin } from '$lib/web-browser/web-browser-plugin';
import { navigatorModulePlugin } from '$lib/explorer/navigator/navigator-module';
import { builtinCommandsPlugin, type BuiltinCommandHost } from './commands';
import { tutorialsPlugin } from './tutorials';
import { helpModulePlugin } from './help';
import { recentsPlugin } from './recents/recents-plugin';

export interface BuiltinRegistrationHost {
	refreshViewModeCommands?: () => void;
	registerBuiltinThemes?: () => void;
	/** The services the built-in commands run on; without it they are not registered. */
	commandHost?: BuiltinCommandHost;
}

/**
 * Built-in plug-ins in group order: metadata, views, modules, commands. The previews' code loads
 * apart from the window's first screen (`loadBuiltinPreviewPlugins`).
 */
export function builtinPlugins(commandHost?: BuiltinCommandHost): QuorexPlugin[] {
	return [
		...builtinMetadataPlugins(),
		...builtinViewPlugins(),
		navigatorModulePlugin(),
		builtinModulesPlugin(),
		recentsPlugin(),
		helpModulePlugin(),
		tutorialsPlugin(),
		terminalModulePlugin(),
		webBrowserModulePlugin(),
		...(commandHost ? [builtinCommandsPlugin(commandHost)] : [])
	];
}

/** The built-in preview plug-ins, in their order, once their code has loaded. */
export const loadBuiltinPreviewPlugins = (): Promise<QuorexPlugin[]> => import('./preview').then((m) => m.builtinPreviewPlugins());

export async function registerBuiltinPlugins(
	manager: PluginManager,
	host: BuiltinRegistrationHost = {},
	plugins: QuorexPlugin[] = builtinPlugins(host.commandHost)
): Promise<void> {
	for (const plugin of plugins) manager.register(plugin);
	// Preview providers of equal priority are chosen in registration order, so they activate one by one.
	const hasPreview = (p: QuorexPlugin) => p.providers?.some((provider) => provider.type === 'preview') === true;
	// Their settings are read all at once beforehand: only the activations wait for each other.
	const previews = (async () => {
		const ordered = plugins.filter(hasPreview);
		for (const plugin of ordered) manager.prepareSettings(plugin.id);
		// One that fails does not keep the later ones from starting; the first failure is the wait's.
		const failures: unknown[] = [];
		for (const plugin of ordered) await manager.activate(plugin.id).catch((err: unknown) => failures.push(err));
		if (failures.length > 0) throw failures[0];
	})();
	await Promise.all([previews, ...plugins.filter((p) => !hasPreview(p)).map((p) => manager.activate(p.id))]);
	host.refreshViewModeCommands?.();
	host.registerBuiltinThemes?.();
}
