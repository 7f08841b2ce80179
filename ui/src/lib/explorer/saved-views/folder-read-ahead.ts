// The reads a folder's first navigation makes for its saved views, asked for as soon as start-up
// knows the folder: its Workspace check and portable check, its saved views and its column
// layout, and once the checks find a Workspace Folder with no bundle to bind, its own saved views
// and id. The navigation then takes each answer once instead of asking after the
// window has drawn.

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** How long an answer read ahead waits to be taken. */
export const READ_AHEAD_MS = 30_000;

const reads = (folder: string): [string, Record<string, unknown>][] => [
	['is_workspace_cmd', { path: folder }],
	['get_scope_saved_views_cmd', { scopePath: folder }],
	['get_directory_column_layout_cmd', { directoryPath: folder }]
];

const keyOf = (name: string, args: Record<string, unknown> | undefined) => `${name} ${JSON.stringify(args ?? {})}`;

export class FolderReadAhead {
	#invoke: Invoke;
	// `checkOnly`: read for the navigation's Workspace check, taken by `take` alone.
	#held = new Map<string, { folder: string; answer: Promise<unknown>; checkOnly?: boolean }>();

	constructor(invoke: Invoke) {
		this.#invoke = invoke;
	}

	/** Asks for the folder's reads now; answers what drops those not taken yet. */
	start(folder: string): () => void {
		const keys: string[] = [];
		let dropped = false;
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
		if (isWorkspace && inspection)
			Promise.all([isWorkspace, inspection]).then(
				([yes, inspected]) => {
					if (yes !== true || inspected?.hasPortableBundle) return;
					hold('get_saved_views_cmd', { path: folder }, true);
					hold('get_workspace_id_cmd', { path: folder }, true);
				},
				() => {}
			);
		const drop = () => {
			dropped = true;
			for (const key of keys) if (this.#held.get(key)?.folder === folder) this.#held.delete(key);
		};
		setTimeout(drop, READ_AHEAD_MS);
		return drop;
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
