// One text file as a text-like preview edits it: read with its revision, saved only over that
// revision, with the file's own line breaks kept and an outside change reported as a conflict. It saves
// only when asked (Ctrl+S, the toolbar's Save); there is no autosave for these files.
import type { PreviewToolbarEditorState } from '$lib/plugins/types';
import type { TextWriteResult } from '$lib/shared/file-content';
import { MAX_TEXT_PREVIEW_SIZE, errorMessage, normalizeLineEndings } from './text-file-format';
import { readLineBreaks, withStoredBreaks, type StoredLineBreaks } from '$lib/shared/line-breaks';
import { RelocationSignal, sendAcrossRename } from '$lib/preview/save-across-rename';

export const OUTSIDE_CHANGE_MESSAGE = 'The file changed outside Quorex.';

export interface TextFileRead {
	/** The file's text as stored, line ends untouched. */
	text: string;
	revision: string;
}

export interface TextFileHost {
	read(path: string): Promise<TextFileRead>;
	write(path: string, content: string, options: { expectedRevision: string | null; overwrite: boolean }): Promise<TextWriteResult>;
	/** The file's size, asked only when the caller did not know it. */
	stat(path: string): Promise<{ size: number }>;
	/** The first lines of a file too large to edit, shown read-only in its place. */
	readHead?(path: string): Promise<string>;
	emitSaved(path: string): void;
}

export interface TextFileTarget {
	path: string;
	size?: number;
}

export type TextSaveOutcome = 'saved' | 'clean' | 'busy' | 'conflict' | 'failed';

export class TextFileDocument {
	content = $state('');
	originalContent = $state('');
	loading = $state(false);
	loaded = $state(false);
	saving = $state(false);
	error = $state<string | null>(null);
	/** A save found the file changed (or gone) since it was read; the edits are kept. */
	conflict = $state(false);
	tooLarge = $state(false);
	/** The first lines of a file over the limit, or null when none could be read. */
	head = $state<string | null>(null);
	size = $state<number | null>(null);

	readonly isDirty = $derived(this.content !== this.originalContent);

	/** None where the text cannot be edited, so the host shows no save chrome. */
	readonly editor: PreviewToolbarEditorState | undefined = $derived(
		this.canEdit
			? { isDirty: this.isDirty, saving: this.saving, onSave: () => this.save(), onRevert: () => this.revert(), dirtyLabel: 'Unsaved' }
			: undefined
	);

	protected host: TextFileHost;
	#path: string | null = null;
	#revision: string | null = null;
	#breaks: StoredLineBreaks = readLineBreaks('');
	#generation = 0;
	#relocations = new RelocationSignal();

	constructor(host: TextFileHost) {
		this.host = host;
	}

	get path(): string | null {
		return this.#path;
	}

	/** False where the text may only be shown (an NFO in code page 437). */
	get canEdit(): boolean {
		return true;
	}

	retainOnRelease(): boolean {
		return this.isDirty || this.saving;
	}

	/** A conflict found under the old name, before the rename was heard, is checked again under the new one. */
	relocate(oldPath: string, newPath: string): void {
		if (this.#path !== oldPath) return;
		this.#path = newPath;
		this.#relocations.heard();
		if (this.conflict && !this.saving) void this.#recheckConflict(newPath);
	}

	async #recheckConflict(path: string): Promise<void> {
		const generation = this.#generation;
		const revision = this.#revision;
		const read = await this.readFile(path).catch(() => null);
		if (read && generation === this.#generation && this.#path === path && read.revision === revision) this.conflict = false;
	}

	dispose(): void {
		this.#generation++;
	}

	/** The file's text and revision; an NFO reads bytes and decodes them here. */
	protected readFile(path: string): Promise<TextFileRead> {
		return this.host.read(path);
	}

	/** Called when a load starts, before any read. */
	protected resetLoaded(): void {}

	/** Called with the read of the newest load, before its text is stored. */
	protected accepted(_read: TextFileRead): void {}

	async load(file: TextFileTarget): Promise<void> {
		const generation = ++this.#generation;
		this.#path = file.path;
		this.#revision = null;
		this.#breaks = readLineBreaks('');
		this.loading = true;
		this.loaded = false;
		this.error = null;
		this.conflict = false;
		this.tooLarge = false;
		this.head = null;
		this.content = '';
		this.originalContent = '';
		this.resetLoaded();
		try {
			const size = typeof file.size === 'number' ? file.size : (await this.host.stat(file.path)).size;
			if (generation !== this.#generation) return;
			this.size = size;
			if (size > MAX_TEXT_PREVIEW_SIZE) return await this.#showHead(file.path, generation);
			const read = await this.readFile(file.path);
			if (generation !== this.#generation) return;
			// The file grew past the limit since it was listed.
			if (read.text.length > MAX_TEXT_PREVIEW_SIZE) return await this.#showHead(file.path, generation);
			this.accepted(read);
			this.#revision = read.revision;
			this.#breaks = readLineBreaks(read.text);
			const text = normalizeLineEndings(read.text);
			this.content = text;
			this.originalContent = text;
			this.loaded = true;
		} catch (error) {
			if (generation === this.#generation) this.error = errorMessage(error, 'Failed to load file');
		} finally {
			if (generation === this.#generation) this.loading = false;
		}
	}

	async #showHead(path: string, generation: number): Promise<void> {
		this.tooLarge = true;
		const head = await this.host.readHead?.(path).catch(() => null);
		if (generation === this.#generation && typeof head === 'string') this.head = normalizeLineEndings(head);
	}

	setContent(text: string): void {
		if (!this.canEdit || !this.loaded || text === this.content) return;
		this.content = text;
	}

	revert(): void {
		this.content = this.originalContent;
		this.error = null;
	}

	/** Writes the text over the revision last read or written; a changed file is never overwritten here. */
	save(): Promise<TextSaveOutcome> {
		return this.#write(false);
	}

	/** After a conflict: writes the text over whatever the file now holds. */
	overwrite(): Promise<TextSaveOutcome> {
		return this.#write(true);
	}

	/** After a conflict: drops the edits and reads the file again. */
	reload(): Promise<void> {
		return this.#path ? this.load({ path: this.#path }) : Promise.resolve();
	}

	async #write(overwrite: boolean): Promise<TextSaveOutcome> {
		if (!this.#path || !this.loaded || !this.canEdit) return 'clean';
		if (this.saving) return 'busy';
		if (!overwrite && !this.isDirty) return 'clean';
		const text = this.content;
		const stored = withStoredBreaks(text, this.#breaks);
		const generation = this.#generation;
		this.saving = true;
		this.error = null;
		try {
			const { value: result, path } = await sendAcrossRename({
				// Another file loaded meanwhile is never written with this text.
				path: () => (generation === this.#generation ? this.#path : null),
				send: (at) => this.host.write(at, stored, { expectedRevision: this.#revision, overwrite }),
				vanished: (outcome) => outcome.ok && outcome.value.status === 'conflict' && outcome.value.actual_revision === null,
				relocations: this.#relocations
			});
			if (generation !== this.#generation) return 'failed';
			if (result.status === 'conflict') {
				this.conflict = true;
				return 'conflict';
			}
			this.#revision = result.revision;
			this.#breaks = readLineBreaks(stored);
			this.originalContent = text;
			this.conflict = false;
			this.host.emitSaved(path);
			return 'saved';
		} catch (error) {
			if (generation === this.#generation) this.error = errorMessage(error, 'Failed to save file');
			return 'failed';
		} finally {
			this.saving = false;
		}
	}
}
