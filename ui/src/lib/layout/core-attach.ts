// Hands the layout runtime to the window's core object: the core's bridge, bus, registries,
// preferences and system paths go in; its `layouts`, `modules` and center come out.
import { fallbackFolderViewState, type DefaultFolderViewState, type Invoke, type LayoutConfigReader, type LayoutEventBus, type ModuleRegistryLike, type ModuleResources, type Notifier } from './deps';
import type { TabEnvironment } from './center/tab-context.svelte';
import { createLayoutRuntime, type LayoutRuntime } from './layout-runtime';

/** The preferences the layout runtime reads, as the configuration manager offers them. */
export interface LayoutPreferencesSource {
	newTabBehavior: string;
	defaultNewTabDirectory: string;
	explorerSortMode: string;
	explorerSortOrder: string;
	explorerDefaultDirectoryViewState(): DefaultFolderViewState;
}

export function layoutConfigFrom(config: LayoutPreferencesSource): LayoutConfigReader {
	return {
		newTabBehavior: () => (config.newTabBehavior === 'duplicate' ? 'duplicate' : 'default'),
		defaultNewTabDir: () => config.defaultNewTabDirectory ?? '',
		sortMode: () => config.explorerSortMode || 'name',
		sortOrder: () => (config.explorerSortOrder === 'desc' ? 'desc' : 'asc'),
		defaultFolderViewState: () => {
			try {
				return config.explorerDefaultDirectoryViewState();
			} catch {
				return fallbackFolderViewState();
			}
		}
	};
}

/** The members of the core object the layout runtime uses. */
export interface LayoutCoreLike {
	bridge: { invoke: Invoke };
	events: LayoutEventBus;
	registries: { modules: ModuleRegistryLike };
	config: LayoutPreferencesSource;
	systemPaths: Record<string, string>;
	isAppBootstrapped: boolean;
	storageReady(): Promise<void>;
	loadSystemPaths(): Promise<void>;
	layouts: unknown;
	modules: unknown;
	explorerPanes?: unknown;
}

export function attachLayoutRuntime(
	core: LayoutCoreLike,
	options: { notifier?: Notifier; resources?: Partial<ModuleResources>; tabEnvironment?: TabEnvironment } = {}
): LayoutRuntime {
	const runtime = createLayoutRuntime({
		invoke: core.bridge.invoke,
		events: core.events,
		registry: core.registries.modules,
		storageReady: () => core.storageReady(),
		config: layoutConfigFrom(core.config),
		notifier: options.notifier,
		resources: options.resources,
		systemPaths: () => core.systemPaths,
		loadSystemPaths: () => core.loadSystemPaths(),
		savesAllowed: () => core.isAppBootstrapped,
		tabEnvironment: options.tabEnvironment
	});
	core.layouts = runtime.layouts;
	core.modules = runtime.modules;
	core.explorerPanes = runtime.ops;
	return runtime;
}
