// Decides whether a module request focuses an existing center tab, replaces the active one,
// or opens a new tab.
import type { ModuleProvider, ModuleRegistryLike } from '../deps';
import type { CenterLayoutManager } from './center-manager.svelte';
import type { TabContext } from './tab-context.svelte';

export type CenterTabOutcome = 'focused' | 'replaced' | 'created';

export interface CenterTabOpenOptions {
	sourceGroupId?: string;
	forceNew?: boolean;
	skipReplacement?: boolean;
	onIdentityHit?: (tab: TabContext) => Promise<void> | void;
	onOutcome?: (outcome: CenterTabOutcome) => void;
}

export interface CenterTabRouterHost {
	switchToTab(tabId: string): void;
	createModuleTab(moduleType: string, state: unknown, groupId?: string): TabContext;
	stateChanged(): void;
}

function identityOf(provider: ModuleProvider, canonicalType: string, state: unknown): string | undefined {
	const identity = provider.getCenterTabIdentity?.(state);
	if (identity !== undefined && identity !== null) return identity;
	return provider.allowMultiple === true ? undefined : canonicalType;
}

export class CenterTabRouter {
	readonly #center: CenterLayoutManager;
	readonly #registry: ModuleRegistryLike;
	readonly #host: CenterTabRouterHost;

	constructor(center: CenterLayoutManager, registry: ModuleRegistryLike, host: CenterTabRouterHost) {
		this.#center = center;
		this.#registry = registry;
		this.#host = host;
	}

	async open(moduleType: string, requestedState: unknown, options: CenterTabOpenOptions = {}): Promise<TabContext> {
		const provider = this.#registry.getModuleByType(moduleType);
		const canonical = provider?.id ?? moduleType;
		const center = this.#center;
		const targetGroupId =
			options.sourceGroupId !== undefined && center.groups.some((g) => g.id === options.sourceGroupId)
				? options.sourceGroupId
				: center.activeGroup.id;
		const sameType = (tab: TabContext) =>
			tab.moduleInstance !== undefined &&
			(this.#registry.getModuleByType(tab.moduleInstance.type)?.id ?? tab.moduleInstance.type) === canonical;

		if (provider && !options.forceNew && (provider.getCenterTabIdentity || provider.allowMultiple !== true)) {
			const wanted = identityOf(provider, canonical, requestedState);
			if (wanted !== undefined) {
				const hit = center.tabsArray.find(
					(tab) => sameType(tab) && identityOf(provider, canonical, tab.moduleInstance!.state) === wanted
				);
				if (hit) {
					await options.onIdentityHit?.(hit);
					this.#host.switchToTab(hit.id);
					this.#host.stateChanged();
					options.onOutcome?.('focused');
					return hit;
				}
			}
		}

		if (provider?.canReplaceCenterTab && !options.forceNew && !options.skipReplacement) {
			const group = center.groups.find((g) => g.id === targetGroupId);
			const candidate = group?.activeTabId === undefined ? undefined : center.tabs.get(group.activeTabId);
			if (
				candidate &&
				sameType(candidate) &&
				!candidate.pinned &&
				provider.canReplaceCenterTab(candidate.moduleInstance!.state, requestedState)
			) {
				const accepted = provider.finalizeCenterTab
					? await Promise.resolve(provider.finalizeCenterTab(candidate.moduleInstance!)).catch(() => false)
					: true;
				if (accepted) {
					candidate.updateModuleState(requestedState);
					this.#host.switchToTab(candidate.id);
					this.#host.stateChanged();
					options.onOutcome?.('replaced');
					return candidate;
				}
			}
		}

		const tab = this.#host.createModuleTab(canonical, requestedState, targetGroupId);
		options.onOutcome?.('created');
		return tab;
	}
}
