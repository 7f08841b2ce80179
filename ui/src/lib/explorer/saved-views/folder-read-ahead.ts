// The reads a folder's first navigation makes for its saved views, asked for as soon as start-up
// knows the folder: its Workspace check and portable check, its saved views and its column
// layout, and once the checks find a Workspace Folder with no bundle to bind, its own saved views
// and id, and once those views are in, its open snapshot with the values the view it restores
// arranges by (once its first rows are drawn, when they need none of them). The navigation then
// takes each answer once instead of asking after the window has drawn.

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** How long an answer read ahead waits to be taken. */
export const READ_AHEAD_MS = 30_000;

const reads = (folder: string): [string, Record<string, unknown>][] => [
	['is_workspace_cmd', { path: folder }],
	['get_scope_saved_views_cmd', { scopePath: folder }],
	['get_directory_column_layout_cmd', { directoryPath: folder }]
];

/** The properties whose every member's values the folder's first view needs, read from its saved views. */
export type RestoredValues = (views: readonly unknown[]) => string[];

const keyOf = (name: string, args: Record<string, unknown> | undefined) => `${name} ${JSON.stringify(args ?? {})}`;

export class FolderReadAhead {
	#invoke: Invoke;
	// `checkOnly`: read for the navigation's Workspace check, taken by `take` alone.
	#held = new Map<string, { folder: string; answer: Promise<unknown>; checkOnly?: boolean }>();
	// Open snapshots by folder, with the properties whose values they carry; null once the
	// navigation asked for its own, so none is asked after it.
	#snapshots = new Map<string, { valuesOf: readonly string[]; answer: Promise<unknown> } | null>();
	#started = new Set<string>();
	// By folder: the saved views its checks read ahead, once they know (none: not read), for its
	// binding's first read, with the count of writes when they were asked.
	#rootViews = new Map<string, { writes: number; views: Promise<{ answer: Promise<unknown> } | undefined> }>();
	#writes = 0;

	constructor(invoke: Invoke) {
		this.#invoke = invoke;
	}

	/**
	 * Asks for the folder's reads now; answers what drops those not taken yet. `restoredValues`:
	 * the rule the pane restores a view by, which names the values its snapshot is asked with;
	 * `viewsRead`: told a Workspace Folder's saved views once they are in, before that snapshot is
	 * asked, and may answer when to ask it (the snapshot, even of a view arranged by no property, is
	 * asked once that settles; none: at once, when the view needs values);
	 * `workspaceFound`: told as soon as the check finds a Workspace Folder.
	 */
	start(
		folder: string,
		restoredValues?: RestoredValues,
		viewsRead?: (views: readonly unknown[]) => Promise<unknown> | undefined,
		workspaceFound?: () => void
	): () => void {
		const keys: string[] = [];
		let dropped = false;
		this.#started.add(folder);
		const hold = <T>(name: string, args: Record<string, unknown>, checkOnly = false): Promise<T> | undefined => {
			const key = keyOf(name, args);
			if (dropped || this.#held.has(key)) return undefined;
			const answer = this.#invoke<T>(name, args);
			// A failure reaches the call that takes it.
			answer.catch(() => {});
			this.#held.set(key, { folder, answer, ...(checkOnly ? { checkOnly } : {}) });
			keys.push(key);
			return answer;
		};
		const [check, ...rest] = reads(folder);
		const isWorkspace = hold<boolean>(...check);
		// Beside the check, not after its answer: a reply waits for the page's start-up to be heard.
		const inspection = hold<{ hasPortableBundle?: boolean } | null>('inspect_portable_workspace_cmd', { path: folder }, true);
		for (const [name, args] of rest) hold(name, args);
		// A bundle is bound (and agreed to) before its views are read: those wait for the navigation.
		// Held for the Workspace check alone: a later read of the views (after a save) asks anew.
		if (isWorkspace && workspaceFound)
			isWorkspace.then(
				(yes) => {
					if (yes === true && !dropped) workspaceFound();
				},
				() => {}
			);
		let viewsHeld = (_views?: { answer: Promise<unknown> }) => {};
		if (isWorkspace && inspection) this.#rootViews.set(folder, { writes: this.#writes, views: new Promise((r) => (viewsHeld = r)) });
		if (isWorkspace && inspection)
			Promise.all([isWorkspace, inspection]).then(
				([yes, inspected]) => {
					if (yes !== true || inspected?.hasPortableBundle) return viewsHeld();
					const views = hold<unknown[]>('get_saved_views_cmd', { path: folder }, true);
					viewsHeld(views && { answer: views });
					hold('get_workspace_id_cmd', { path: folder }, true);
					if (views && (restoredValues || viewsRead))
						views.then(
							(list) => {
								if (dropped) return;
								const read = Array.isArray(list) ? list : [];
								const when = viewsRead?.(read);
								if (restoredValues) this.#readSnapshot(folder, restoredValues(read), when);
							},
							() => {}
						);
				},
				() => viewsHeld()
			);
		const drop = () => {
			dropped = true;
			viewsHeld();
			this.#rootViews.delete(folder);
			for (const key of keys) if (this.#held.get(key)?.folder === folder) this.#held.delete(key);
			if (!this.#started.delete(folder)) return;
			this.#snapshots.delete(folder);
		};
		setTimeout(drop, READ_AHEAD_MS);
		return drop;
	}

	// Asked once `when` settles. A view arranged by no property draws its first rows from the
	// listing alone: without `when`, no snapshot is asked for it.
	#readSnapshot(folder: string, valuesOf: readonly string[], when?: Promise<unknown>): void {
		if ((valuesOf.length === 0 && !when) || this.#snapshots.has(folder)) return;
		const ask = () => this.#invoke('get_workspace_open_snapshot_cmd', { selector: { path: folder }, valuesOf: [...valuesOf] });
		const answer = when ? when.then(ask, ask) : ask();
		answer.catch(() => {});
		this.#snapshots.set(folder, { valuesOf, answer });
	}

	/** The folder's open snapshot read ahead, once, when it carries every value of `valuesOf`. */
	takeSnapshot<T>(folder: string, valuesOf: readonly string[]): Promise<T> | undefined {
		const held = this.#snapshots.get(folder);
		if (this.#started.has(folder)) this.#snapshots.set(folder, null);
		else this.#snapshots.delete(folder);
		if (!held || !valuesOf.every((p) => held.valuesOf.includes(p))) return undefined;
		return held.answer as Promise<T>;
	}

	/**
	 * A Workspace Folder's saved views for its binding's first read: a copy of those its checks read
	 * ahead, once they know, unless a view was written since; else asked then. Undefined when its
	 * checks were not read ahead.
	 */
	takeRootViews<T>(folder: string): Promise<T> | undefined {
		const held = this.#rootViews.get(folder);
		if (!held) return undefined;
		this.#rootViews.delete(folder);
		const again = () => this.#invoke<T>('get_saved_views_cmd', { path: folder });
		return held.views.then((views) => (views ? views.answer.then((list) => (held.writes === this.#writes ? structuredClone(list as T) : again()), again) : again()));
	}

	/** A saved view was written: views read ahead before are asked anew. */
	written(): void {
		this.#writes++;
	}

	/** The call: the answer read ahead for it, once, else a new one. */
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> {
		return this.#take<T>(name, args, false);
	}

	/** The navigation's Workspace check: as `invoke`, with the reads held for the check too. */
	take<T>(name: string, args?: Record<string, unknown>): Promise<T> {
		return this.#take<T>(name, args, true);
	}

	#take<T>(name: string, args: Record<string, unknown> | undefined, check: boolean): Promise<T> {
		const key = keyOf(name, args);
		const held = this.#held.get(key);
		if (!held || (held.checkOnly && !check)) return this.#invoke<T>(name, args);
		this.#held.delete(key);
		return held.answer as Promise<T>;
	}
}

/**
 * When a Workspace Folder's start-up asks the snapshot of the view it restores: at once (none)
 * when its first rows need values to be filtered, grouped or sorted; once those rows are `drawn`
 * when they need none, or when the listing asked ahead came `placed` by the view's lead
 * (`placedBy`, a property the core can place), so that they do not share the processor with it.
 */
export function restoredSnapshotWhen(
	keys: readonly string[],
	placedBy: string | null,
	placed: Promise<boolean>,
	drawn: () => Promise<void>,
	needsValues: (keys: readonly string[]) => boolean
): Promise<unknown> | undefined {
	if (!needsValues(keys)) return drawn();
	// The lead comes first in the keys: a filter, a group or a later sort by a property still needs values.
	if (placedBy === null || needsValues(keys.slice(1))) return undefined;
	return placed.then((yes) => (yes ? drawn() : undefined));
}
