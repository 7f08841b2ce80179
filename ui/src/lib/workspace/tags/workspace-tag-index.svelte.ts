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

/** The tag and rating groups across every Workspace Folder with their counts, and the tag chrome. */
export interface PropertyBrowserGroups {
	tags: { label: string; count: number }[];
	ratings: { rating: number; count: number }[];
	options: { value: string; icon?: string | null; color?: unknown }[];
	optionLabels: string[];
}

/** A group's members: one page of them in the panel's order, and how many there are in all. */
export interface PropertyBrowserMembersPage {
	count: number;
	offset: number;
	files: PropertyBrowserProjectionFile[];
}

/** A tag or rating group, as the core names it. */
export type PropertyBrowserGroupQuery = { tag: string } | { rating: number };

const EMPTY: PropertyBrowserGroups = { tags: [], ratings: [], options: [], optionLabels: [] };
export const TAG_INDEX_DEBOUNCE_MS = 50;
const COMMAND = 'get_property_browser_projection_cmd';

/**
 * The index reads the groups and their counts; a group's members and the dated files are read when
 * the panel shows them, so the first tree waits on no list of every member.
 */
export class WorkspaceTagIndexService {
	groups = $state.raw<PropertyBrowserGroups>(EMPTY);
	/** Counts up at each snapshot read, so member lists read before it are read again. */
	version = $state(0);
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

	get tagOptions(): PropertyBrowserGroups['options'] {
		return this.groups.options;
	}

	get tagFilterChipValues(): string[] {
		return this.groups.optionLabels;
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
						const snapshot = await this.#channel.invoke<PropertyBrowserGroups>(COMMAND, { request: { shape: 'groups' } });
						if (snapshot && typeof snapshot === 'object') {
							this.groups = { ...EMPTY, ...snapshot };
							this.version++;
						}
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

	/** One page of a group's members in the panel's order of names (`locale`'s), from `offset`, at most `limit`. */
	members(group: PropertyBrowserGroupQuery, locale: string, offset: number, limit?: number): Promise<PropertyBrowserMembersPage> {
		return this.#channel.invoke<PropertyBrowserMembersPage>(COMMAND, { request: { shape: 'members', ...group, locale, offset, limit } });
	}

	/** The files with a calendar value. */
	async calendarFiles(): Promise<PropertyBrowserProjectionFile[]> {
		const reply = await this.#channel.invoke<{ files: PropertyBrowserProjectionFile[] }>(COMMAND, { request: { shape: 'calendar' } });
		return reply?.files ?? [];
	}
}
