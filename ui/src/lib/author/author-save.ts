// Reads and writes of the author project, every write checked against what this window last saw.
export type AuthorInvoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** A file's modification time and size when this window last read or wrote it. */
export interface AuthorFileSnapshot {
	modified: number | null;
	size: number;
}

/** JSON with tab indentation and a final line break. */
export const authorJson = (value: unknown) => `${JSON.stringify(value, null, '\t')}\n`;

export class AuthorSaveService {
	readonly #invoke: AuthorInvoke;
	readonly #root: string;
	readonly #snapshots = new Map<string, AuthorFileSnapshot>();

	constructor(invoke: AuthorInvoke, root: string) {
		this.#invoke = invoke;
		this.#root = root;
	}

	/** The absolute path of a project path; the core refuses paths that leave the root. */
	resolve(relative: string): Promise<string> {
		return this.#invoke<string>('resolve_author_path_cmd', { root: this.#root, relative });
	}

	async #stat(path: string): Promise<AuthorFileSnapshot> {
		const { size, modified } = await this.#invoke<{ size: number; modified: number | null }>('stat_file_cmd', { path });
		return { size, modified };
	}

	/** Remembers the file as it is now; a file that cannot be read leaves no snapshot. */
	async snapshot(relative: string): Promise<void> {
		try {
			const path = await this.resolve(relative);
			this.#snapshots.set(relative, await this.#stat(path));
		} catch {
			this.#snapshots.delete(relative);
		}
	}

	hasSnapshot(relative: string): boolean {
		return this.#snapshots.has(relative);
	}

	/** Reads a file; its first read is its snapshot, so an edit elsewhere since then still shows at the write. */
	async read(relative: string): Promise<string> {
		const path = await this.resolve(relative);
		const text = await this.#invoke<string>('read_text_file_cmd', { path });
		if (!this.#snapshots.has(relative)) this.#snapshots.set(relative, await this.#stat(path));
		return text;
	}

	/** Writes the content unless the file changed since its snapshot. */
	async write(relative: string, content: string): Promise<void> {
		const path = await this.resolve(relative);
		const seen = this.#snapshots.get(relative);
		if (seen) {
			const now = await this.#stat(path);
			if (now.size !== seen.size || now.modified !== seen.modified) {
				throw new Error(`File changed on disk since edit started: ${path}. Reload in the author window and try again.`);
			}
		}
		await this.#invoke('write_text_file_cmd', { path, content });
		this.#snapshots.set(relative, await this.#stat(path));
	}

	/** Deletes the file; a draft never saved has none to delete. */
	async remove(relative: string): Promise<void> {
		const path = await this.resolve(relative);
		const present = await this.#stat(path).then(
			() => true,
			() => false
		);
		if (present) await this.#invoke('delete_file_cmd', { path });
		this.#snapshots.delete(relative);
	}
}

/** A failure's one-line message. */
export function messageOf(error: unknown): string {
	if (error instanceof Error) return error.message;
	return typeof error === 'string' ? error : String(error);
}
