// The window's plug-in loader, created when first asked for; its module loads only then.
import { pluginRegistry } from '../../../../../config/app.json';
import type { CoreBridge } from '$lib/app/core.svelte';
import type { PluginManager } from '../plugin-manager';
import { PluginLoader } from './plugin-loader.svelte';
import type { RegistrySettings } from './community-registry';
import type { PluginSettingsService } from '../settings/plugin-settings.svelte';
import type { PluginEventBus } from '../api/events-api';
import { coreHost, type CoreForPlugins } from '$lib/app/plugin-api-host';
import type { FileFacts, FileMetadata, PluginAPI } from '../types';
import type { ReadonlyAppSettings } from '../api/host-api';
import { createPreviewAPI, guardedPreviewMembers } from '$lib/preview/preview-api';
import { preloadPluginIcons } from 'brenmoor-ui';
import { whenFirstRowsDrawn } from '$lib/core/first-rows';
import type { FirstReads } from './first-reads';

let loader: PluginLoader | null = null;

export interface LoaderWindow {
	bridge: CoreBridge;
	plugins: PluginManager;
	pluginSettings?: PluginSettingsService;
	events?: PluginEventBus;
	registries?: { metadata: { extractMetadata(file: FileFacts): Promise<FileMetadata>; invalidateForPath(path: string): void } };
	center?: { openFileTab?(path: string, options: { originatingPaneId?: string }): unknown; navigateActivePane?(path: string): unknown } | null;
	activePane?: { id: string } | undefined;
	config?: ReadonlyAppSettings;
	/** Settles once every built-in plug-in, the previews among them, is active. */
	builtinsActive?: () => Promise<void>;
	/** Settled once the loader's start has checked the files of the plug-ins it starts. */
	communityChecked?: { resolve(): void };
}

function parentOf(path: string): string {
	const trimmed = path.replace(/\/+$/, '');
	const cut = trimmed.lastIndexOf('/');
	return cut <= 0 ? '/' : trimmed.slice(0, cut);
}

/** The window's loader when one was made. */
export const existingPluginLoader = (): PluginLoader | null => loader;

/** `first`: reads begun before this module loaded, for the loader's start (the first caller's only). */
export function getPluginLoader(core: LoaderWindow & CoreForPlugins, first?: FirstReads): PluginLoader {
	if (loader) {
		first?.end();
		return loader;
	}
	const invoke = first?.invoke ?? core.bridge.invoke;
	// The loader's own ask of the plug-ins folder; until it answers a plug-in's paths wait for it,
	// and an unknown home refuses them.
	let home: Promise<string | undefined> | undefined;
	const quorexHome = () => (home ??= created.pluginsDir().then((dir) => (typeof dir === 'string' && dir ? parentOf(dir) : undefined)));
	const created: PluginLoader = new PluginLoader({
		invoke,
		endFirstReads: first?.end,
		manager: core.plugins,
		registry: pluginRegistry as RegistrySettings,
		fetch: (input, init) => window.fetch(input, init),
		clipboard: {
			writeText: (text) => navigator.clipboard.writeText(text),
			readText: () => navigator.clipboard.readText()
		},
		origin: window.location.origin,
		quorexHome,
		// Asked at the time: the loader may start before the previews are registered. A community
		// plug-in is registered only once it has passed this check, so a registered id is a built-in one.
		isBuiltin: (id) => core.plugins.getAllPlugins().some((p) => p.id === id),
		invokePlugin: core.bridge.invokePlugin,
		settings: (id) => core.pluginSettings?.getAPI(id),
		events: core.events,
		windowApi: () => coreHost(core),
		previewAPI: (id: string, base: PluginAPI) => {
			// A community plug-in's paths go through the core's guard; the window reads and opens what it answers.
			const guard =
				(base as { guardPath?: (path: string) => Promise<string> }).guardPath ??
				(() => Promise.reject(new Error('Plugin paths cannot be checked in this window')));
			const preview = createPreviewAPI(id, {
				invoke: core.bridge.invoke,
				extractMetadata: (file) => core.registries!.metadata.extractMetadata(file),
				openFileTab: async (path, options) => core.center?.openFileTab?.(path, options),
				activePaneId: () => core.activePane?.id,
				navigateTo: async (path) => core.center?.navigateActivePane?.(path),
				base
			});
			return guardedPreviewMembers(preview, guard);
		},
		preloadIcons: (icons) => preloadPluginIcons(icons),
		// The plug-ins' code runs, and they start, once the window's first rows are drawn.
		framesAllowed: whenFirstRowsDrawn,
		registrationAllowed: core.builtinsActive ? () => core.builtinsActive!() : undefined,
		startChecked: core.communityChecked ? () => core.communityChecked!.resolve() : undefined,
		invalidateMetadata: (path) => core.registries?.metadata.invalidateForPath(path),
		appSettings: core.config ? () => core.config! : undefined,
		deleteUserData: async (id) => {
			const [{ dropPluginTables }, { clearPluginStorage }] = await Promise.all([
				import('../database/plugin-database'),
				import('../settings/plugin-storage')
			]);
			await dropPluginTables(id, core.bridge.invoke);
			await clearPluginStorage({ invoke: core.bridge.invoke, invokePlugin: core.bridge.invokePlugin }, id);
			await core.pluginSettings?.deleteSettings(id);
		}
	});
	loader = created;
	return created;
}
