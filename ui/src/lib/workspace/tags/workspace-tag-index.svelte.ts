// The cross-workspace index of tags, ratings and calendar dates. Marks of staleness coalesce
// behind a 50 ms timer and one refresh loop.
import type { WorkspaceChannel } from '../model/workspace-types';

export interface PropertyBrowserProjectionFile {
	path: string;
	workspaceId: string;
	fileId: string;
	workspaceRootPath: string;
	workspaceDisplayName: string;
	isDir: boolean;
	available: boolean;
	tags: string[];
	rating?: number | null;
	calendar?: { start: number; end?: number | null; includeTime?: boolean } | null;
}

export interface AllWorkspacesTagIndex {
	tagsByPath: Record<string, string[]>;
	files: PropertyBrowserProjectionFile[];
	options: { value: string; icon?: string | null; color?: unknown }[];
	optionLabels: string[];
}

const EMPTY: AllWorkspacesTagIndex = { tagsByPath: {}, files: [], options: [], optionLabels: [] };
export const TAG_INDEX_DEBOUNCE_MS = 50;

export class WorkspaceTagIndexService {
	allWorkspacesTagIndex = $state.raw<AllWorkspacesTagIndex>(EMPTY);
	readonly #channel: WorkspaceChannel;
	#stale = true;
	#timer: ReturnType<typeof setTimeout> | null = null;
	#refresh: Promise<void> | null = null;

	constructor(channel: WorkspaceChannel) {
		this.#channel = channel;
	}

	init(): void {}

	destroy(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
	}

	get tagFiles(): PropertyBrowserProjectionFile[] {
		return this.allWorkspacesTagIndex.files;
	}

	get propertyFiles(): PropertyBrowserProjectionFile[] {
		return this.allWorkspacesTagIndex.files;
	}

	get tagOptions(): AllWorkspacesTagIndex['options'] {
		return this.allWorkspacesTagIndex.options;
	}

	get tagFilterChipValues(): string[] {
		return this.allWorkspacesTagIndex.optionLabels;
	}

	invalidateAllWorkspacesTagIndex(): void {
		this.#stale = true;
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = setTimeout(() => {
			this.#timer = null;
			void this.ensureAllWorkspacesTagIndexFresh();
		}, TAG_INDEX_DEBOUNCE_MS);
	}

	async ensureAllWorkspacesTagIndexFresh(): Promise<void> {
		if (!this.#stale) {
			await this.#refresh;
			return;
		}
		this.#refresh ??= (async () => {
			try {
				while (this.#stale) {
					this.#stale = false;
					try {
						const snapshot = await this.#channel.invoke<AllWorkspacesTagIndex>('get_property_browser_projection_cmd');
						if (snapshot && typeof snapshot === 'object') this.allWorkspacesTagIndex = { ...EMPTY, ...snapshot };
					} catch {
						// A failed read keeps the previous snapshot.
					}
				}
			} finally {
				this.#refresh = null;
			}
		})();
		await this.#refresh;
	}
}
