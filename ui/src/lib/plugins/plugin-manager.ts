// Carries each plug-in through registration, activation and deactivation.
import type { ProviderRegistries } from './registries';
import {
	MODULE_TYPE_PREFIX,
	type CommandProvider,
	type ModuleProvider,
	type PluginAPI,
	type PluginComponentRuntime,
	type PluginProvider,
	type PluginSettingsSchema,
	type QuorexPlugin
} from './types';

/**
 * A type with the prefix and the same type without it name one module, and the window saves its
 * docked modules under the short type: a community module named as a built-in's short type would
 * stand for that built-in's panels and tabs (drawing them, and being handed their state). Its ids
 * must name no built-in module in either spelling.
 */
function refuseBuiltinModuleName(id: string, modules: { getModule(id: string): ModuleProvider | undefined }): void {
	if (id.startsWith(MODULE_TYPE_PREFIX)) throw new Error(`Module provider id "${id}" is reserved: the prefix "${MODULE_TYPE_PREFIX}" names built-in modules`);
	if (modules.getModule(MODULE_TYPE_PREFIX + id))
		throw new Error(`Module provider id "${id}" is reserved: it is the short type of the built-in module "${MODULE_TYPE_PREFIX}${id}"`);
}

export interface ModuleInstanceRef {
	instanceId: string;
	type: string;
	instance?: unknown;
}

/** What the manager needs of the rest of the window; each part is optional until it exists. */
export interface PluginManagerHost {
	registries: ProviderRegistries;
	events?: { unsubscribeAll(pluginId: string): void };
	commands?: { registerProvider(p: CommandProvider): void; unregisterProvider(id: string): void };
	shortcuts?: {
		register(shortcut: PluginShortcut): void;
		unregisterByPrefix(prefix: string): void;
	};
	openModule?: (provider: ModuleProvider) => void;
	modules?: {
		panelInstances(type: string): ModuleInstanceRef[];
		centerTabs(type: string): (ModuleInstanceRef & { tabId: string })[];
		removePanelInstance(instanceId: string): void;
		closeCenterTab(tabId: string): void;
		scheduleLayoutSave(): void;
	};
	settings?: {
		loadSettings(pluginId: string, schema?: PluginSettingsSchema): Promise<void> | void;
		clearCache(pluginId: string): void;
		getAll(pluginId: string): Readonly<Record<string, unknown>>;
	};
	initializeDatabase?: (pluginId: string, schema: unknown) => Promise<void> | void;
	/** Themes found in a plug-in's folder, withdrawn in its clean-up. */
	themes?: {
		registerPluginThemes(pluginId: string): Promise<void> | void;
		commitPluginThemeRegistration(pluginId: string): Promise<void> | void;
		unregisterPluginThemes(pluginId: string): void;
		/** After a disable or uninstall is persisted: preferences naming its themes return to the defaults. */
		commitPluginThemeRemoval?(pluginId: string): Promise<void> | void;
		getRegisteredThemes?(pluginId?: string): unknown[];
	};
	preloadIcons?: (icons: string[]) => Promise<void> | void;
	endFileWatches?: (pluginId: string) => void;
	/** The interface object of a built-in plug-in; the bare id when it answers none. */
	builtinApi?: (plugin: QuorexPlugin) => PluginAPI | undefined;
}

/** A module provider's key binding, as the shortcut manager takes it. */
export interface PluginShortcut {
	id: string;
	label: string;
	description?: string;
	defaults: string[];
	allowDefault?: boolean;
	priority: number;
	section: string;
	subsection: string;
	handler: () => void;
}

export class AggregateCleanupError extends Error {
	readonly errors: unknown[];
	constructor(message: string, errors: unknown[]) {
		super(message);
		this.errors = errors;
	}
}

interface Registration {
	plugin: QuorexPlugin;
	api: PluginAPI;
	community: boolean;
	active: boolean;
	registered: PluginProvider[];
	runtime?: PluginComponentRuntime;
}

export class PluginManager {
	#host: PluginManagerHost;
	#plugins = new Map<string, Registration>();
	#moduleProviders = new Map<string, ModuleProvider[]>();
	// Settings reads started ahead of their plug-in's activation.
	#settingsReads = new Map<string, Promise<void>>();

	constructor(host: PluginManagerHost) {
		this.#host = host;
	}

	register(plugin: QuorexPlugin, api?: PluginAPI, runtime?: PluginComponentRuntime): void {
		if (this.#plugins.has(plugin.id)) throw new Error(`Plugin id collision: "${plugin.id}" is already registered`);
		this.#plugins.set(plugin.id, {
			plugin,
			// Without a host (tests), a built-in plug-in's object carries only its id.
			api: api ?? this.#host.builtinApi?.(plugin) ?? ({ pluginId: plugin.id } as PluginAPI),
			community: api !== undefined,
			active: false,
			registered: [],
			runtime
		});
		this.#moduleProviders.set(
			plugin.id,
			(plugin.providers ?? []).filter((p): p is ModuleProvider => p.type === 'module')
		);
	}

	unregister(id: string): void {
		const reg = this.#plugins.get(id);
		if (!reg) return;
		if (reg.active) throw new Error(`Cannot unregister active plugin "${id}"; deactivate it first`);
		if (reg.community) reg.api.revoke?.();
		this.#plugins.delete(id);
	}

	/** Starts reading a registered plug-in's settings; its activation then waits for this read instead of making its own. */
	prepareSettings(id: string): void {
		const reg = this.#require(id);
		if (reg.active || this.#settingsReads.has(id)) return;
		const read = Promise.resolve().then(() => this.#host.settings?.loadSettings(id, reg.plugin.settings));
		read.catch(() => {});
		this.#settingsReads.set(id, read);
	}

	async activate(id: string): Promise<void> {
		const reg = this.#require(id);
		if (reg.active) return;
		const prepared = this.#settingsReads.get(id);
		this.#settingsReads.delete(id);
		try {
			await (prepared ?? this.#host.settings?.loadSettings(id, reg.plugin.settings));
			if (reg.plugin.database) await this.#host.initializeDatabase?.(id, reg.plugin.database);
			if (reg.plugin.icons?.length) await this.#host.preloadIcons?.(reg.plugin.icons);
			for (const provider of reg.plugin.providers ?? []) {
				this.#registerProvider(reg, provider);
				reg.registered.push(provider);
			}
			await this.#host.themes?.registerPluginThemes(id);
			await reg.plugin.onActivate?.(reg.api);
			await this.#host.themes?.commitPluginThemeRegistration(id);
			reg.active = true;
		} catch (err) {
			await this.#cleanup(reg).catch(() => {});
			throw err;
		}
	}

	async deactivate(id: string): Promise<void> {
		const reg = this.#require(id);
		if (!reg.active) return;
		const errors: unknown[] = [];
		try {
			await reg.plugin.onDeactivate?.();
		} catch (err) {
			errors.push(err);
		}
		try {
			await this.#cleanup(reg);
		} catch (err) {
			errors.push(err);
		}
		if (reg.community) reg.api.revoke?.();
		if (errors.length > 0) throw new AggregateCleanupError(`Plugin "${id}" deactivated with cleanup errors`, errors);
	}

	async reload(id: string): Promise<void> {
		const reg = this.#require(id);
		let kept: unknown;
		if (reg.active) {
			try {
				kept = await reg.plugin.onBeforeReload?.();
			} catch {
				kept = undefined;
			}
			await this.deactivate(id);
		}
		await this.activate(id);
		if (kept !== undefined && reg.plugin.onAfterReload) {
			try {
				await reg.plugin.onAfterReload(kept);
			} catch {
				// the plug-in is active; its restored state is its own concern
			}
		}
	}

	async prepareReloadState(id: string): Promise<unknown> {
		const reg = this.#plugins.get(id);
		if (!reg?.active || !reg.plugin.onBeforeReload) return undefined;
		const state = await reg.plugin.onBeforeReload();
		if (state === undefined) return undefined;
		try {
			return structuredClone(state);
		} catch {
			throw new Error(`Plugin "${id}" returned non-cloneable reload state`);
		}
	}

	async completeReload(id: string, state?: unknown): Promise<void> {
		const reg = this.#plugins.get(id);
		if (!reg?.active) throw new Error(`Plugin "${id}" is not active after reload`);
		if (state !== undefined && reg.plugin.onAfterReload) await reg.plugin.onAfterReload(structuredClone(state));
	}

	async finalizeModuleInstances(id?: string, options: { remove?: boolean } = {}): Promise<boolean> {
		const modules = this.#host.modules;
		if (!modules) return true;
		const providers = id ? (this.#moduleProviders.get(id) ?? []) : [...this.#moduleProviders.values()].flat();
		const targets = providers.flatMap((provider) => [
			...modules.panelInstances(provider.id).map((t) => ({ provider, target: t, tabId: null as string | null })),
			...this.#centerTabsOf(provider).map((t) => ({ provider, target: t as ModuleInstanceRef, tabId: t.tabId }))
		]);
		const answers = await Promise.all(
			targets.map(async ({ provider, target }) => {
				if (!provider.finalizeCenterTab) return true;
				try {
					return (await provider.finalizeCenterTab(target.instance ?? target)) !== false;
				} catch (err) {
					console.error(`Module finalizer failed for "${provider.id}"`, err);
					return false;
				}
			})
		);
		if (answers.some((ok) => !ok)) return false;
		if (options.remove) {
			for (const { target, tabId } of targets) {
				if (tabId === null) modules.removePanelInstance(target.instanceId);
				else modules.closeCenterTab(tabId);
			}
			modules.scheduleLayoutSave();
		}
		return true;
	}

	removeModuleInstances(id: string): void {
		const modules = this.#host.modules;
		if (!modules) return;
		for (const provider of this.#moduleProviders.get(id) ?? []) {
			for (const t of modules.panelInstances(provider.id)) modules.removePanelInstance(t.instanceId);
			for (const t of this.#centerTabsOf(provider)) modules.closeCenterTab(t.tabId);
		}
		modules.scheduleLayoutSave();
	}

	forgetPluginModuleInstances(id: string): void {
		this.#moduleProviders.delete(id);
	}

	getPlugin = (id: string) => this.#plugins.get(id)?.plugin;
	getPluginAPI = (id: string) => this.#plugins.get(id)?.api;
	/** The interface of the plug-in that registered a module provider. */
	getModuleProviderAPI = (providerId: string) => {
		for (const [pluginId, providers] of this.#moduleProviders) {
			if (providers.some((p) => p.id === providerId)) return this.#plugins.get(pluginId)?.api;
		}
		return undefined;
	};
	getAllPlugins = () => [...this.#plugins.values()].map((r) => r.plugin);
	getActivePlugins = () => [...this.#plugins.values()].filter((r) => r.active).map((r) => r.plugin);
	hasPlugin = (id: string) => this.#plugins.has(id);
	isActive = (id: string) => this.#plugins.get(id)?.active === true;
	getComponentRuntime = (id: string) => this.#plugins.get(id)?.runtime;
	/** The effective settings; an empty record for an id that is not registered. */
	getPluginSettings = (id: string): Readonly<Record<string, unknown>> =>
		(this.#plugins.has(id) ? this.#host.settings?.getAll(id) : undefined) ?? Object.freeze({});
	getPluginSettingsSchema = (id: string) => this.#plugins.get(id)?.plugin.settings;
	commitPluginThemeRemoval = async (id: string): Promise<void> => {
		await this.#host.themes?.commitPluginThemeRemoval?.(id);
	};
	getRegisteredThemes = (id?: string) => this.#host.themes?.getRegisteredThemes?.(id) ?? [];
	getPreviewProviders = () => this.#host.registries.previews.getAllProviders();
	getMetadataProviders = () => this.#host.registries.metadata.getAllProviders();
	getViewProviders = () => this.#host.registries.views.getAllViews();
	getModuleProviders = () => this.#host.registries.modules.getAllModules();

	#require(id: string): Registration {
		const reg = this.#plugins.get(id);
		if (!reg) throw new Error(`Plugin "${id}" is not registered`);
		return reg;
	}

	#centerTabsOf(provider: ModuleProvider) {
		const modules = this.#host.modules!;
		const short = provider.id.startsWith(MODULE_TYPE_PREFIX) ? provider.id.slice(MODULE_TYPE_PREFIX.length) : null;
		const tabs = modules.centerTabs(provider.id);
		return short === null ? tabs : [...tabs, ...modules.centerTabs(short)];
	}

	#registerProvider(reg: Registration, provider: PluginProvider): void {
		const { registries } = this.#host;
		switch (provider.type) {
			case 'preview':
				registries.previews.register(provider, reg.api);
				return;
			case 'metadata':
				registries.metadata.register(provider, reg.plugin.id, reg.plugin.database, reg.api);
				return;
			case 'view':
				registries.views.register(provider, reg.plugin.id);
				return;
			case 'command':
				this.#host.commands?.registerProvider(provider);
				return;
			case 'module':
				if (reg.community) refuseBuiltinModuleName(provider.id, registries.modules);
				registries.modules.register(provider, reg.runtime);
				if (provider.shortcut?.defaults?.length) {
					this.#host.shortcuts?.register({
						id: `${reg.plugin.id}.module.${provider.id}`,
						label: provider.name,
						description: provider.shortcut.description,
						defaults: provider.shortcut.defaults,
						allowDefault: provider.shortcut.allowDefault,
						priority: provider.shortcut.priority ?? 0,
						section: 'Panels and tabs',
						subsection: reg.plugin.id,
						handler: () => this.#host.openModule?.(provider)
					});
				}
				return;
		}
	}

	#unregisterProvider(provider: PluginProvider): void {
		const { registries } = this.#host;
		if (provider.type === 'preview') registries.previews.unregister(provider.id);
		else if (provider.type === 'metadata') registries.metadata.unregister(provider.id);
		else if (provider.type === 'view') registries.views.unregister(provider.id);
		else if (provider.type === 'command') this.#host.commands?.unregisterProvider(provider.id);
		else if (provider.type === 'module') registries.modules.unregister(provider.id);
	}

	async #cleanup(reg: Registration): Promise<void> {
		const errors: unknown[] = [];
		const attempt = (step: () => void) => {
			try {
				step();
			} catch (err) {
				errors.push(err);
			}
		};
		attempt(() => this.#host.themes?.unregisterPluginThemes(reg.plugin.id));
		for (const provider of [...reg.registered].reverse()) attempt(() => this.#unregisterProvider(provider));
		reg.registered = [];
		attempt(() => this.#host.shortcuts?.unregisterByPrefix(reg.plugin.id + '.'));
		attempt(() => this.#host.events?.unsubscribeAll(reg.plugin.id));
		attempt(() => this.#host.endFileWatches?.(reg.plugin.id));
		attempt(() => this.#host.settings?.clearCache(reg.plugin.id));
		reg.active = false;
		if (errors.length > 0) throw new AggregateCleanupError(`Plugin "${reg.plugin.id}" cleanup failed`, errors);
	}
}
