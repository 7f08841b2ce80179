// The member rows of the open tag and rating groups, read from the core when a group opens: its
// first screen of rows first, then the rest in one more read, so a group of thousands shows its
// first rows without waiting on the others.
import type { PropertyBrowserGroupQuery, PropertyBrowserMembersPage } from '$lib/workspace/tags/workspace-tag-index.svelte';
import { memberNodes, type BrowserFileNode } from './forests';

/** The rows read first: a panel's height and more. */
export const FIRST_PAGE = 60;

export type ReadMembers = (group: PropertyBrowserGroupQuery, offset: number, limit?: number) => Promise<PropertyBrowserMembersPage>;

export class GroupMembers {
	/** The rows read so far, per group id. */
	rows = $state.raw<Record<string, BrowserFileNode[]>>({});
	readonly #read: ReadMembers;
	// The latest read of each group: an older one that answers late is dropped.
	#reads = new Map<string, number>();
	// First screens read before their groups open.
	#ahead = new Map<string, Promise<PropertyBrowserMembersPage>>();
	#next = 0;

	constructor(read: ReadMembers) {
		this.#read = read;
	}

	/**
	 * Reads a group's members. A group not shown yet gets its first screen, then the rest; one shown
	 * already (the index changed) is read whole and its rows stay until the new ones arrive. A failed
	 * read keeps the rows shown.
	 */
	async load(groupId: string, group: PropertyBrowserGroupQuery): Promise<void> {
		const read = ++this.#next;
		this.#reads.set(groupId, read);
		const current = () => this.#reads.get(groupId) === read;
		try {
			if (groupId in this.rows) {
				const whole = await this.#read(group, 0);
				if (current()) this.#set(groupId, memberNodes(groupId, whole.files));
				return;
			}
			const ahead = this.#ahead.get(groupId);
			this.#ahead.delete(groupId);
			const first = await (ahead ?? this.#read(group, 0, FIRST_PAGE));
			if (!current()) return;
			const firstRows = memberNodes(groupId, first.files);
			this.#set(groupId, firstRows);
			if (first.count <= first.files.length) return;
			const rest = await this.#read(group, first.files.length);
			if (!current()) return;
			if (rest.count === first.count) {
				this.#set(groupId, [...firstRows, ...memberNodes(groupId, rest.files)]);
				return;
			}
			// The members changed between the two reads: the whole list is read again.
			const whole = await this.#read(group, 0);
			if (current()) this.#set(groupId, memberNodes(groupId, whole.files));
		} catch {
			// The rows shown stay.
		} finally {
			if (current()) this.#reads.delete(groupId);
		}
	}

	/** Reads a closed group's first screen ahead, so that opening it draws its first rows at once. */
	readAhead(groupId: string, group: PropertyBrowserGroupQuery): void {
		if (this.#ahead.has(groupId) || groupId in this.rows || this.#reads.has(groupId)) return;
		const page = this.#read(group, 0, FIRST_PAGE);
		// A failed read ahead is read again when the group opens.
		page.catch(() => this.#ahead.get(groupId) === page && this.#ahead.delete(groupId));
		this.#ahead.set(groupId, page);
	}

	/** Drops the first screens read ahead: the index changed. */
	dropReadAhead(): void {
		this.#ahead.clear();
	}

	/** Forgets a closed group's rows and drops its read under way. */
	forget(groupId: string): void {
		this.#reads.delete(groupId);
		if (!(groupId in this.rows)) return;
		const { [groupId]: _gone, ...rest } = this.rows;
		this.rows = rest;
	}

	#set(groupId: string, rows: BrowserFileNode[]): void {
		this.rows = { ...this.rows, [groupId]: rows };
	}
}
