// Opening a registered module provider as a centre tab.
import type { ModuleReach } from '../types';
import type { PathGuard } from './path-guard';

export interface ModuleOpenResult {
	status: 'created' | 'focused' | 'replaced';
	moduleInstanceId: string;
}

/** The `modules` member: centre tabs of module providers. */
export interface ModulesAPI {
	/** Opens the provider's module as a centre tab, in the tab group of `sourcePaneId` when given. */
	openCenter(providerId: string, state?: unknown, options?: { sourcePaneId?: string }): Promise<ModuleOpenResult>;
}

export interface ModulesHost {
	provider(
		id: string
	): { id: string; name?: string; allowedPositions?: readonly string[]; reach?: ModuleReach; statePaths?: readonly string[] } | undefined;
	/** The centre-tab router: the tab it opened and whether it created, focused or replaced one. */
	openCenter(
		providerId: string,
		state: unknown,
		options: { sourcePaneId?: string }
	): Promise<{ status?: 'created' | 'focused' | 'replaced'; moduleInstanceId?: string | null }>;
}

/** A community plug-in's grants: a module that runs programs or reaches the network opens only when they cover it. */
export interface ModuleGrants {
	pluginId: string;
	permissions: ReadonlySet<string>;
	/** The core's guard, for the paths the state names. */
	guard?: PathGuard;
}

/** The state with each path field the provider declares resolved by the core's guard; refused without filesystem.read. */
async function guardedState(provider: { statePaths?: readonly string[] }, state: unknown, grants: ModuleGrants | undefined): Promise<unknown> {
	if (!grants || !provider.statePaths?.length || !state || typeof state !== 'object') return state;
	const out = { ...(state as Record<string, unknown>) };
	for (const key of provider.statePaths) {
		const given = out[key];
		if (given === undefined || given === null || given === '') continue;
		if (typeof given !== 'string') throw new Error(`Module state field "${key}" must be a path`);
		if (!grants.permissions.has('filesystem.read') && !grants.permissions.has('filesystem.write'))
			throw new Error('Permission denied: filesystem.read is required to open a path');
		if (!grants.guard) throw new Error('Paths cannot be checked in this window');
		out[key] = (await grants.guard(given)).path;
	}
	return out;
}

function checkReach(provider: { id: string; name?: string; reach?: ModuleReach }, grants: ModuleGrants | undefined): void {
	if (!grants || !provider.reach) return;
	const name = provider.name ?? provider.id;
	if (provider.reach === 'programs')
		throw new Error(`Permission denied: "${name}" runs programs, so plugins cannot open it; it opens only from your own action`);
	if (provider.reach === 'network' && !grants.permissions.has('network.fetch'))
		throw new Error(`Permission denied: network.fetch is required to open "${name}"`);
}

export function createModulesAPI(host: ModulesHost | undefined, grants?: ModuleGrants): ModulesAPI {
	return {
		async openCenter(providerId: string, state?: unknown, options: { sourcePaneId?: string } = {}): Promise<ModuleOpenResult> {
			const provider = host?.provider(String(providerId));
			if (!host) throw new Error('Centre tabs are not available in this window');
			if (!provider) throw new Error(`Unknown module provider: ${providerId}`);
			if (!(provider.allowedPositions ?? []).includes('center')) throw new Error(`Module provider "${providerId}" is not allowed in center`);
			checkReach(provider, grants);
			const opened = await host.openCenter(provider.id, await guardedState(provider, state, grants), { sourcePaneId: options.sourcePaneId });
			if (!opened?.moduleInstanceId) throw new Error(`Center router returned a non-module tab for "${providerId}"`);
			return { status: opened.status ?? 'created', moduleInstanceId: opened.moduleInstanceId };
		}
	};
}
