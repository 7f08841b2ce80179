// The provider registries of one window: previews, metadata, file views and modules.
import { createSubscriber } from 'svelte/reactivity';
import { invoke } from '$lib/core/bridge';
import { isPerfScopeEnabled } from '$lib/app/debug/perf';
import { normalizeBinaryReadPayload } from '$lib/shared/binary-ipc';
import { byPriority, extensionOf, factsOf, fileMatch, indexBy } from './file-facts';
import { MetadataRegistry } from './metadata-registry';
import { ViewRegistry } from './view-registry.svelte';
import {
	MODULE_TYPE_PREFIX,
	type FileFacts,
	type ModulePosition,
	type ModuleProvider,
	type PluginComponentRuntime,
	type PreviewProvider
} from './types';

export { extensionOf, fileMatch, MetadataRegistry, ViewRegistry };

export const DEFAULT_PREVIEW_PROVIDER_ID = 'quorex.default.preview';

interface PreviewRegistration {
	provider: PreviewProvider;
	api: unknown;
	extensions: Set<string>;
	mimeTypes: Set<string>;
	categories: Set<string>;
}

export class PreviewRegistry {
	#regs = new Map<string, PreviewRegistration>();
	#byExt = new Map<string, PreviewRegistration[]>();
	#byMime = new Map<string, PreviewRegistration[]>();
	#byCategory = new Map<string, PreviewRegistration[]>();
	/** The indexes are rebuilt at the first read after registrations change, not at each one. */
	#stale = false;
	// A read by file inside a reaction runs it again when a provider comes or goes: a file shown
	// before a plug-in started is asked for again once it has.
	#changed: (() => void) | null = null;
	readonly #follow = createSubscriber((update) => {
		this.#changed = update;
		return () => (this.#changed = null);
	});

	// Providers whose code loads later: `ready` starts loading them, once.
	#load: (() => Promise<unknown>) | null = null;
	#loading: Promise<void> | null = null;
	#complete = true;

	/** Providers still to come, from `load`; until `ready` has run it, reads see those registered so far. */
	deferLoad(load: () => Promise<unknown>): void {
		this.#load = load;
		this.#loading = null;
		this.#complete = false;
		this.#changed?.();
	}

	/** Settles once the providers still to come are registered (or failed to load), starting their load. */
	ready(): Promise<void> {
		if (this.#loading) return this.#loading;
		const load = this.#load;
		if (!load) return Promise.resolve();
		this.#load = null;
		const settle = () => {
			this.#complete = true;
			this.#changed?.();
		};
		this.#loading = Promise.resolve()
			.then(load)
			.then(settle, (err: unknown) => {
				settle();
				console.error('Preview providers failed to load:', err);
			});
		return this.#loading;
	}

	/**
	 * Loads the providers still to come, then the code of each tile picture that loads when first drawn, so a tile
	 * view's first tiles draw their pictures as they mount.
	 */
	preloadThumbnails(): Promise<void> {
		return this.ready().then(() => {
			for (const { provider } of this.#regs.values()) (provider.thumbnail as { preload?: () => Promise<unknown> } | undefined)?.preload?.().catch(() => {});
		});
	}

	/** Whether providers are still to come; read in a reaction, it runs again once they are in. */
	get complete(): boolean {
		this.#follow();
		return this.#complete;
	}

	/**
	 * Whether providers are still to come, starting their load: what shows a file's preview waits,
	 * rather than show that none fits. Read in a reaction, it runs again once they are in.
	 */
	stillLoading(): boolean {
		if (this.complete) return false;
		void this.ready();
		return true;
	}

	register(provider: PreviewProvider, api: unknown = null): void {
		if (this.#regs.has(provider.id)) throw new Error(`Preview provider id collision: "${provider.id}" is already registered`);
		this.#regs.set(provider.id, {
			provider,
			api,
			extensions: new Set((provider.extensions ?? []).map((e) => e.toLowerCase())),
			mimeTypes: new Set((provider.mimeTypes ?? []).map((m) => m.toLowerCase())),
			categories: new Set(provider.categories ?? [])
		});
		this.#stale = true;
		this.#notify();
	}

	unregister(id: string): boolean {
		const removed = this.#regs.delete(id);
		if (removed) {
			this.#stale = true;
			this.#notify();
		}
		return removed;
	}

	// While the late providers register, the reactions that read this run once, when all are in.
	#notify(): void {
		if (this.#loading === null || this.#complete) this.#changed?.();
	}

	getProvider = (id: string) => (this.#follow(), this.#regs.get(id)?.provider);
	getProviderAPI = (id: string) => (this.#follow(), this.#regs.get(id)?.api);
	getAllProviders = () => (this.#follow(), byPriority([...this.#regs.values()]).map((r) => r.provider));

	matchingProviders(entry: FileFacts): PreviewProvider[] {
		const { extension, mime, category } = factsOf(entry);
		this.#reindex();
		const candidates = new Set<PreviewRegistration>([
			...(this.#byExt.get(extension) ?? []),
			...(this.#byMime.get(mime) ?? []),
			...(this.#byCategory.get(category) ?? []),
			...[...this.#regs.values()].filter((r) => r.provider.canHandle)
		]);
		return byPriority([...candidates])
			.filter((r) => this.#handles(r, entry, extension, mime, category))
			.map((r) => r.provider);
	}

	getProviderForFile(entry: FileFacts): PreviewProvider | undefined {
		return this.matchingProviders(entry)[0];
	}

	getPageTabProviderForFile(entry: FileFacts): PreviewProvider | undefined {
		const found = this.matchingProviders(entry).find(supportsPageTab);
		if (found) return found;
		const fallback = this.getProvider(DEFAULT_PREVIEW_PROVIDER_ID);
		return fallback && supportsPageTab(fallback) ? fallback : undefined;
	}

	providerCanHandleFile(provider: PreviewProvider, entry: FileFacts): boolean {
		const reg = this.#regs.get(provider.id);
		if (!reg) return false;
		const { extension, mime, category } = factsOf(entry);
		return this.#handles(reg, entry, extension, mime, category);
	}

	getProvidersForExtension(extension: string): PreviewProvider[] {
		const ext = extension.toLowerCase().replace(/^\./, '');
		this.#reindex();
		return (this.#byExt.get(ext) ?? []).map((r) => r.provider);
	}

	getProvidersForCategory(category: string): PreviewProvider[] {
		this.#reindex();
		return (this.#byCategory.get(category) ?? []).map((r) => r.provider);
	}

	#handles(r: PreviewRegistration, entry: FileFacts, extension: string, mime: string, category: string): boolean {
		if (r.provider.canHandle) return r.provider.canHandle(entry, fileMatch);
		return r.extensions.has(extension) || r.mimeTypes.has(mime) || r.categories.has(category);
	}

	#reindex(): void {
		this.#follow();
		if (!this.#stale) return;
		this.#stale = false;
		const regs = [...this.#regs.values()];
		this.#byExt = indexBy(regs, (r) => r.extensions);
		this.#byMime = indexBy(regs, (r) => r.mimeTypes);
		this.#byCategory = indexBy(regs, (r) => r.categories);
	}
}

export const supportsPageTab = (p: PreviewProvider) => p.surface !== undefined && p.destinations?.pageTab === true;

/** No listed positions means every dock position, never the centre. */
const allowsPosition = (provider: ModuleProvider, position: ModulePosition) =>
	provider.allowedPositions?.length ? provider.allowedPositions.includes(position) : position !== 'center';

export class ModuleRegistry {
	#modules = new Map<string, { provider: ModuleProvider; runtime?: PluginComponentRuntime }>();
	/** Rises on every registration and removal. */
	version = 0;

	register(provider: ModuleProvider, runtime?: PluginComponentRuntime): void {
		if (this.#modules.has(provider.id)) throw new Error(`Module provider id collision: "${provider.id}" is already registered`);
		this.#modules.set(provider.id, { provider, runtime });
		this.version++;
	}

	unregister(id: string): boolean {
		const removed = this.#modules.delete(id);
		if (removed) this.version++;
		return removed;
	}

	getModule = (id: string) => this.#modules.get(id)?.provider;
	/** The id itself, else "quorex.module." followed by the type. */
	getModuleByType = (type: string): ModuleProvider | undefined => this.getModule(type) ?? this.getModule(MODULE_TYPE_PREFIX + type);
	getRuntime = (id: string) => this.#modules.get(id)?.runtime;
	getRuntimeByType = (type: string) => {
		const p = this.getModuleByType(type);
		return p ? this.getRuntime(p.id) : undefined;
	};
	getAllModules = () => [...this.#modules.values()].map((m) => m.provider);
	getModulesForPosition = (position: ModulePosition) => this.getAllModules().filter((m) => allowsPosition(m, position));
	canPlaceInPosition = (type: string, position: ModulePosition) => {
		const provider = this.getModuleByType(type);
		return provider !== undefined && allowsPosition(provider, position);
	};
	/** A restored layout keeps tabs of modules that are not registered movable. */
	canPlaceRestoredCenterModule = (type: string) => {
		const provider = this.getModuleByType(type);
		return provider === undefined || allowsPosition(provider, 'center');
	};
	allowsMultiple = (type: string) => this.getModuleByType(type)?.allowMultiple === true;
	hasModule = (type: string) => this.getModuleByType(type) !== undefined;
}

export interface ProviderRegistries {
	previews: PreviewRegistry;
	metadata: MetadataRegistry;
	views: ViewRegistry;
	modules: ModuleRegistry;
}

let pageRegistries: ProviderRegistries | null = null;

export function getProviderRegistries(): ProviderRegistries {
	pageRegistries ??= {
		previews: new PreviewRegistry(),
		metadata: new MetadataRegistry({
			invoke,
			traceMetrics: () => isPerfScopeEnabled('metadata') || isPerfScopeEnabled('details'),
			readTextFile: (path) => invoke<string>('read_text_file_cmd', { path }),
			readFile: async (path) => normalizeBinaryReadPayload(await invoke<unknown>('read_binary_file_cmd', { path }))
		}),
		views: new ViewRegistry(),
		modules: new ModuleRegistry()
	};
	return pageRegistries;
}
