// One Markdown file open in the editor: read with its revision, saved over that revision 500 ms after
// the last change and on demand. A conflict or a missing file keeps the text and overwrites nothing.
import { textToPersist } from 'scrivet';
import { autosaveMarkdownFile, readMarkdownFile, type AutosaveResult, type TextFileSnapshot } from '$lib/shared/file-content';

export const AUTOSAVE_DELAY_MS = 500;

export interface MarkdownFileIo {
	read(path: string): Promise<TextFileSnapshot>;
	save(path: string, content: string, expectedRevision: string): Promise<AutosaveResult>;
}

const defaultIo: MarkdownFileIo = { read: readMarkdownFile, save: (p, c, r) => autosaveMarkdownFile(p, c, r) };

export class MarkdownFileSession {
	path = $state<string | null>(null);
	error = $state<string | null>(null);
	status = $state<string | null>(null);
	#revision: string | null = null;
	#pending: string | null = null;
	#savedText: string | null = null;
	#timer: ReturnType<typeof setTimeout> | null = null;
	#chain: Promise<boolean> = Promise.resolve(true);

	constructor(private readonly io: MarkdownFileIo = defaultIo) {}

	/** Reads the file; the core's message is thrown when it cannot be read. */
	async open(path: string): Promise<string> {
		this.#cancelTimer();
		const snap = await this.io.read(path);
		this.path = path;
		this.#revision = snap.revision;
		this.#savedText = snap.content;
		this.#pending = null;
		this.error = null;
		this.status = null;
		return snap.content;
	}

	/** The editor's source after a change; saved once the changes pause. */
	changed(source: string): void {
		if (this.path === null) return;
		this.#pending = textToPersist(source);
		this.#cancelTimer();
		this.#timer = setTimeout(() => {
			this.#timer = null;
			void this.save();
		}, AUTOSAVE_DELAY_MS);
	}

	/** Saves the given source (or the last change) now; true when the file holds it afterwards. */
	save(source?: string): Promise<boolean> {
		this.#cancelTimer();
		if (source !== undefined) this.#pending = textToPersist(source);
		this.#chain = this.#chain.then(() => this.#write());
		return this.#chain;
	}

	async #write(): Promise<boolean> {
		const path = this.path;
		const text = this.#pending;
		if (path === null || this.#revision === null) return false;
		if (text === null || text === this.#savedText) return true;
		try {
			const r = await this.io.save(path, text, this.#revision);
			if (r.status === 'saved') {
				this.#revision = r.revision;
				this.#savedText = text;
				if (this.#pending === text) this.#pending = null;
				this.error = null;
				this.status = `Saved ${path}`;
				return true;
			}
			this.error = r.status === 'conflict' ? `${path} was changed on disk; not saved.` : `${path} no longer exists; not saved.`;
			return false;
		} catch (e) {
			this.error = String(e instanceof Error ? e.message : e);
			return false;
		}
	}

	#cancelTimer(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
	}

	dispose(): void {
		this.#cancelTimer();
	}
}
