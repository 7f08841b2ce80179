// Opening a registered module provider as a centre tab.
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
	provider(id: string): { id: string; allowedPositions?: readonly string[] } | undefined;
	/** The centre-tab router: the tab it opened and whether it created, focused or replaced one. */
	openCenter(
		providerId: string,
		state: unknown,
		options: { sourcePaneId?: string }
	): Promise<{ status?: 'created' | 'focused' | 'replaced'; moduleInstanceId?: string | null }>;
}

export function createModulesAPI(host: ModulesHost | undefined): ModulesAPI {
	return {
		async openCenter(providerId: string, state?: unknown, options: { sourcePaneId?: string } = {}): Promise<ModuleOpenResult> {
			const provider = host?.provider(String(providerId));
			if (!host) throw new Error('Centre tabs are not available in this window');
			if (!provider) throw new Error(`Unknown module provider: ${providerId}`);
			if (!(provider.allowedPositions ?? []).includes('center')) throw new Error(`Module provider "${providerId}" is not allowed in center`);
			const opened = await host.openCenter(provider.id, state, { sourcePaneId: options.sourcePaneId });
			if (!opened?.moduleInstanceId) throw new Error(`Center router returned a non-module tab for "${providerId}"`);
			return { status: opened.status ?? 'created', moduleInstanceId: opened.moduleInstanceId };
		}
	};
}
