import type { PluginManager } from '../plugin-manager';
import type { QuorexPlugin } from '../types';
import { builtinViewPlugins } from '$lib/explorer/views/built-in-views';
import { builtinMetadataPlugins } from './metadata';
import { builtinModulesPlugin } from './modules';
import { terminalModulePlugin } from '$lib/terminal/terminal-plugin';
import { webBrowserModulePlugin } from '$lib/web-browser/web-browser-plugin';
import { navigatorModulePlugin } from '$lib/explorer/navigator/navigator-module';
import { builtinCommandsPlugin, commandTable, loadCommandTable, type BuiltinCommandHost } from './commands';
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

/** The commands' plug-in once their table is in; without it there is none, which is logged. */
async function commandsPluginWithTable(commandHost: BuiltinCommandHost): Promise<QuorexPlugin | null> {
	try {
		await loadCommandTable();
	} catch (err) {
		console.error('The built-in commands could not be registered:', err);
		return null;
	}
	return builtinCommandsPlugin(commandHost);
}

export async function registerBuiltinPlugins(manager: PluginManager, host: BuiltinRegistrationHost = {}, given?: QuorexPlugin[]): Promise<void> {
	// The commands' table may still be on its way (a production build fetches it): the commands, registered
	// last in any case, wait for it; the others register at once.
	const tableDue = !given && host.commandHost !== undefined && !commandTable();
	const plugins = given ?? builtinPlugins(tableDue ? undefined : host.commandHost);
	const commands = tableDue && host.commandHost ? commandsPluginWithTable(host.commandHost) : null;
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
	const commandsActive = commands?.then((plugin) => {
		if (!plugin) return;
		manager.register(plugin);
		return manager.activate(plugin.id);
	});
	await Promise.all([previews, ...plugins.filter((p) => !hasPreview(p)).map((p) => manager.activate(p.id)), commandsActive]);
	host.refreshViewModeCommands?.();
	host.registerBuiltinThemes?.();
}
