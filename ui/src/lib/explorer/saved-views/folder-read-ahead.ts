// The reads a folder's first navigation makes for its saved views, asked for as soon as start-up
// knows the folder: its Workspace check, its saved views and its column layout. The navigation
// then takes each answer once instead of asking after the window has drawn.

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
	#held = new Map<string, { folder: string; answer: Promise<unknown> }>();

	constructor(invoke: Invoke) {
		this.#invoke = invoke;
	}

	/** Asks for the folder's reads now; answers what drops those not taken yet. */
	start(folder: string): () => void {
		const keys: string[] = [];
		for (const [name, args] of reads(folder)) {
			const key = keyOf(name, args);
			if (this.#held.has(key)) continue;
			const answer = this.#invoke(name, args);
			// A failure reaches the call that takes it.
			answer.catch(() => {});
			this.#held.set(key, { folder, answer });
			keys.push(key);
		}
		const drop = () => {
			for (const key of keys) if (this.#held.get(key)?.folder === folder) this.#held.delete(key);
		};
		setTimeout(drop, READ_AHEAD_MS);
		return drop;
	}

	/** The call: the answer read ahead for it, once, else a new one. */
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> {
		const key = keyOf(name, args);
		const held = this.#held.get(key);
		if (!held) return this.#invoke<T>(name, args);
		this.#held.delete(key);
		return held.answer as Promise<T>;
	}
}
