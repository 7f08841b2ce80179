// Small fakes shared by the layout tests.
import type { ModuleProvider, ModuleRegistryLike } from '../deps';

export function fakeRegistry(providers: ModuleProvider[]): ModuleRegistryLike {
	return {
		getModuleByType: (type) => providers.find((p) => p.id === type || p.id === `quorex.module.${type}`),
		getModulesForPosition: (position) =>
			providers.filter((p) =>
				(p.allowedPositions ?? []).length === 0 ? position !== 'center' : p.allowedPositions!.includes(position)
			)
	};
}
