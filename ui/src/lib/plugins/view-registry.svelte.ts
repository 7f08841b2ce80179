// The explorer's view modes, one provider per mode; reads are reactive.
import { SvelteMap } from 'svelte/reactivity';
import type { FileBrowserViewProvider } from './types';

export const DEFAULT_VIEW_ID = 'details';

const byListOrder = (a: FileBrowserViewProvider, b: FileBrowserViewProvider) =>
	a.priority - b.priority || a.id.localeCompare(b.id);

export class ViewRegistry {
	#views = new SvelteMap<string, { provider: FileBrowserViewProvider; pluginId: string }>();

	register(provider: FileBrowserViewProvider, pluginId?: string): void {
		if (this.#views.has(provider.id)) {
			throw new Error(`File view provider id collision: "${provider.id}" is already registered`);
		}
		this.#views.set(provider.id, { provider, pluginId: pluginId ?? provider.id });
	}

	unregister = (id: string): boolean => this.#views.delete(id);
	getView = (id: string) => this.#views.get(id)?.provider;
	getViewPluginId = (id: string) => this.#views.get(id)?.pluginId;
	hasView = (id: string) => this.#views.has(id);

	/** Priority ascending, then id in locale order. */
	getAllViews(): FileBrowserViewProvider[] {
		return [...this.#views.values()].map((v) => v.provider).sort(byListOrder);
	}

	/** Workspace-only views need a folder with a property schema. */
	getAvailableViews(hasPropertySchema: boolean): FileBrowserViewProvider[] {
		return this.getAllViews().filter((v) => hasPropertySchema || v.collectionOnly !== true);
	}

	isViewAvailable(id: string, hasPropertySchema: boolean): boolean {
		const view = this.getView(id);
		return view !== undefined && (hasPropertySchema || view.collectionOnly !== true);
	}

	getFallbackViewId(hasPropertySchema: boolean): string {
		if (this.isViewAvailable(DEFAULT_VIEW_ID, hasPropertySchema)) return DEFAULT_VIEW_ID;
		return this.getAvailableViews(hasPropertySchema)[0]?.id ?? DEFAULT_VIEW_ID;
	}

	getDefaultViewId = (): string | undefined => this.getAllViews()[0]?.id;

	/** The provider a pane renders for its mode: the mode's own when offered, else the fallback's. */
	resolveView(mode: string, hasPropertySchema: boolean): FileBrowserViewProvider | undefined {
		const id = this.isViewAvailable(mode, hasPropertySchema) ? mode : this.getFallbackViewId(hasPropertySchema);
		return this.getView(id);
	}
}
