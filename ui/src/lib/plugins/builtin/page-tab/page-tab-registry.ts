// The bindings of the mounted Page tabs, so their tab menus reach their workspace.
import type { PageTabBinding } from './page-tab-binding.svelte';

const bindings = new Map<string, PageTabBinding>();

export function registerPageTabBinding(instanceId: string, binding: PageTabBinding): () => void {
	bindings.set(instanceId, binding);
	return () => {
		if (bindings.get(instanceId) === binding) bindings.delete(instanceId);
	};
}

/** The binding of a mounted tab whose subject is at that path. */
export function pageTabBindingForPath(path: string): PageTabBinding | undefined {
	for (const binding of bindings.values()) if (binding.entry?.path === path) return binding;
	return undefined;
}

export function pageTabBinding(instanceId: string): PageTabBinding | undefined {
	return bindings.get(instanceId);
}
