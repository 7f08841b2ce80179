import { getLeafName, normalizeForCompare, type CustomColor } from 'brenmoor-ui';
import type { WorkspaceFolderSummary } from '$lib/session';
import { workspaceViewFromRecord } from '$lib/layout/views/pane-saved-views.svelte';
import { parentPath } from '$lib/workspace/interface/cell-keys';

export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export interface FolderPresentation {
	folderId: string;
	rootPath: string;
	name: string;
	icon?: string;
	iconColor?: CustomColor;
	storageMode?: 'portable' | 'local';
	savedViews: unknown[];
}

/** Known Workspace Folders by normalised root path; the map is swapped whole on every change. */
export class FolderPresentationIndex {
	#map: ReadonlyMap<string, FolderPresentation> = new Map();
	#invoke: Invoke;

	constructor(invoke: Invoke) {
		this.#invoke = invoke;
	}

	getByPath(path: string): FolderPresentation | undefined {
		if (!path) return undefined;
		return this.#map.get(normalizeForCompare(path));
	}

	/** The known Workspace Folder whose root is the nearest folder above the path. */
	containing(path: string): FolderPresentation | undefined {
		for (let folder = parentPath(path); folder && folder !== path; path = folder, folder = parentPath(folder)) {
			const found = this.getByPath(folder);
			if (found) return found;
		}
		return undefined;
	}

	has(path: string): boolean {
		return this.getByPath(path) !== undefined;
	}

	put(presentation: FolderPresentation): void {
		const next = new Map(this.#map);
		next.set(normalizeForCompare(presentation.rootPath), presentation);
		this.#map = next;
	}

	async warmFromSummaries(summaries: readonly WorkspaceFolderSummary[]): Promise<void> {
		const previous = this.#map;
		const entries = await Promise.all(
			summaries
				.filter((s) => s.status !== 'missing')
				.map(async (s): Promise<[string, FolderPresentation]> => {
					const key = normalizeForCompare(s.rootPath);
					const identity = {
						folderId: s.workspaceId,
						rootPath: s.rootPath,
						name: s.name,
						icon: s.icon,
						iconColor: s.iconColor,
						storageMode: s.storageMode
					};
					const known = previous.get(key);
					if (known && known.folderId === s.workspaceId) return [key, { ...known, ...identity }];
					return [key, { ...identity, savedViews: await this.#savedViews(s.rootPath) }];
				})
		);
		this.#map = new Map(entries);
	}

	async discover(path: string): Promise<FolderPresentation | undefined> {
		const presentation = await this.read(path);
		if (presentation) this.put(presentation);
		return presentation;
	}

	/**
	 * A folder's presentation read from the core, not kept: `savedViews` hears its saved views as
	 * soon as they are in; `invoke` asks in place of the index's own channel.
	 */
	async read(path: string, savedViews?: (views: unknown[]) => void, invoke: Invoke = this.#invoke): Promise<FolderPresentation | undefined> {
		try {
			const views = invoke<unknown[]>('get_saved_views_cmd', { path }).then((list) => {
				const read = Array.isArray(list) ? list.map((v) => workspaceViewFromRecord(v as never)) : [];
				savedViews?.(read);
				return read;
			});
			const [read, folderId] = await Promise.all([views, invoke<string>('get_workspace_id_cmd', { path })]);
			return { folderId, rootPath: path, name: getLeafName(path), savedViews: read };
		} catch {
			return undefined;
		}
	}

	async #savedViews(path: string): Promise<unknown[]> {
		try {
			const views = await this.#invoke<unknown[]>('get_saved_views_cmd', { path });
			return Array.isArray(views) ? views.map((v) => workspaceViewFromRecord(v as never)) : [];
		} catch {
			return [];
		}
	}
}
