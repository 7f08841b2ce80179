// One Markdown file's document, shared by every place that shows it, and the registry of them.
import { parentDir } from 'brenmoor-ui';
import type { FileFacts, PreviewSession, PreviewToolbarEditorState } from '$lib/plugins/types';
import { AutosaveCoordinator, DocumentTable, autosavedEditorState, errorText, type AutosaveAttemptResult, type AutosavePauseReason } from '../autosave/autosave-coordinator.svelte';
import type { AutosaveBlockedDocument } from '../autosave/autosave-types';
import { EditorHandles, normalizeLineEnds, noteOnDisk, type ScrivetEditorEmbedderHandle } from './markdown-editor-contract';
import { readLineBreaks, type StoredLineBreaks } from '$lib/shared/line-breaks';
import { MAX_EDITABLE_MARKDOWN_SIZE } from './markdown-preview.logic';
import { attachMarkdownDocuments } from './note-documents';

export { MAX_EDITABLE_MARKDOWN_SIZE };
export const MARKDOWN_CHANGED_OUTSIDE = 'The markdown file changed outside Quorex.';
export const MARKDOWN_MISSING = 'The markdown file was moved or deleted outside Quorex.';
export const MARKDOWN_UNAVAILABLE = 'Markdown file is unavailable.';

export type MarkdownPreviewMode = 'editor' | 'raw';

export interface MarkdownFileReadResult {
	content: string;
	revision: string;
}

export interface MarkdownAutosaveCommandResult {
	status: string;
	revision?: string;
}

export interface MarkdownDocumentHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	emit(id: string, payload: unknown): void;
}

const isTooLarge = (file: FileFacts) => typeof file.size === 'number' && file.size > MAX_EDITABLE_MARKDOWN_SIZE;

function lastSegment(path: string): string {
	const parts = path.split(path.includes('\\') ? '\\' : '/').filter((p) => p !== '');
	return parts[parts.length - 1] ?? path;
}

export class MarkdownDocumentController implements PreviewSession {
	content = $state('');
	originalContent = $state('');
	loadError = $state<string | null>(null);
	loading = $state(false);
	pageTabScrollEditor = $state(0);
	pageTabScrollRaw = $state(0);
	previewMode = $state<MarkdownPreviewMode>('editor');

	#file = $state.raw<FileFacts | null>(null);
	#generation = 0;
	#revision = '';
	#breaks: StoredLineBreaks = readLineBreaks('');
	readonly #editors = new EditorHandles();
	readonly #host: () => MarkdownDocumentHost;
	readonly autosave = new AutosaveCoordinator<string>({
		getSource: () => this.content,
		write: (text) => this.#write(text),
		onSaved: (text, revision) => {
			this.originalContent = text;
			this.#revision = revision;
			this.#emitSaved();
		}
	});

	constructor(host: () => MarkdownDocumentHost) {
		this.#host = host;
	}

	readonly isDirty = $derived(this.content !== this.originalContent);
	readonly saving = $derived(this.autosave.saving);
	readonly saveError = $derived(this.autosave.error);
	readonly autosavePauseReason = $derived<AutosavePauseReason | null>(this.autosave.pauseReason);
	readonly hasPendingAutosave = $derived(this.autosave.isPending);
	readonly filePath = $derived(this.#file?.path ?? '');
	readonly label = $derived(this.#file?.name || this.#file?.path || '');
	readonly isTooLarge = $derived(this.#file !== null && isTooLarge(this.#file));

	readonly editor: PreviewToolbarEditorState = $derived(autosavedEditorState(this));

	get file(): FileFacts | null {
		return this.#file;
	}

	/** The revision of the text on disk, as last read or written. */
	get diskRevision(): string {
		return this.#revision;
	}

	async load(file: FileFacts): Promise<void> {
		this.#file = file;
		const generation = ++this.#generation;
		this.loading = true;
		this.loadError = null;
		this.autosave.reset();
		this.content = '';
		this.originalContent = '';
		this.pageTabScrollEditor = 0;
		this.pageTabScrollRaw = 0;
		this.previewMode = 'editor';
		if (isTooLarge(file)) {
			this.loading = false;
			return;
		}
		try {
			const read = await this.#host().invoke<MarkdownFileReadResult>('read_markdown_file_cmd', { path: file.path });
			if (generation !== this.#generation) return;
			this.#adopt(read);
		} catch (err) {
			if (generation === this.#generation) this.loadError = errorText(err);
		} finally {
			if (generation === this.#generation) this.loading = false;
		}
	}

	setContent(text: string): void {
		if (text === this.content) return;
		this.content = text;
		this.autosave.schedule();
	}

	registerEditor(handle: ScrivetEditorEmbedderHandle): void {
		this.#editors.register(handle);
	}

	unregisterEditor(handle: ScrivetEditorEmbedderHandle): void {
		this.#editors.unregister(handle);
	}

	hasActiveDraft(): boolean {
		return this.#editors.hasActiveDraft();
	}

	prepareActiveEditor(): Promise<void> {
		return Promise.resolve(this.#editors.prepareActive());
	}

	save(): Promise<boolean> {
		// The write starts in the task of the commit: the page redraws the commit while it is sent.
		const prepared = this.#editors.prepareActive();
		return prepared ? prepared.then(() => this.autosave.flush()) : this.autosave.flush();
	}

	finalize(): Promise<boolean> {
		// Nothing unsaved: a file gone or changed outside keeps no tab or Layout from closing.
		if (!this.retainOnRelease() && !this.hasActiveDraft()) return Promise.resolve(true);
		return this.save();
	}

	retryAutosave(): Promise<boolean> {
		return this.autosave.retry();
	}

	async reloadFromDisk(): Promise<void> {
		if (this.#file) await this.load(this.#file);
	}

	async checkExternalChange(): Promise<void> {
		const file = this.#file;
		if (!file || this.loading) return;
		// The folder watch reports our own replacement too: its revision must be in place first.
		if (this.autosave.saving) await this.autosave.flush();
		const generation = this.#generation;
		let read: MarkdownFileReadResult;
		try {
			read = await this.#host().invoke<MarkdownFileReadResult>('read_markdown_file_cmd', { path: file.path });
		} catch {
			// A file moved while it was read is checked again under its new name.
			if (generation === this.#generation && this.#file === file) this.autosave.pause('missing', MARKDOWN_MISSING);
			return;
		}
		if (generation !== this.#generation || this.#file !== file) return;
		if (read.revision === this.#revision) return;
		if (this.isDirty || this.autosave.isPending || this.hasActiveDraft()) {
			this.autosave.pause('conflict', MARKDOWN_CHANGED_OUTSIDE);
			return;
		}
		this.#adopt(read);
		this.autosave.reset();
	}

	overwriteConflict(): Promise<boolean> {
		return this.#forcedWrite();
	}

	recreateMissingFile(): Promise<boolean> {
		return this.#forcedWrite();
	}

	discardPending(): void {
		this.autosave.discardPending();
	}

	revert(): void {
		this.content = this.originalContent;
		this.autosave.reset();
	}

	/** The host's session registry hands (old path, new path); the plug-in hands a file record. */
	relocate(file: FileFacts | string, newPath?: string): void {
		if (typeof file === 'string') {
			if (newPath !== undefined && this.filePath === file) this.relocatePath(newPath);
			return;
		}
		const moved = this.#file !== null && this.#file.path !== file.path;
		this.#file = file;
		if (moved) this.autosave.moved();
	}

	relocatePath(path: string): void {
		if (!this.#file || this.#file.path === path) return;
		this.#file = { ...this.#file, path, name: lastSegment(path) };
		this.autosave.moved();
	}

	retainOnRelease(): boolean {
		return this.isDirty || this.saving || this.hasPendingAutosave;
	}

	blockedDocument(): AutosaveBlockedDocument | null {
		const reason = this.autosavePauseReason;
		const message = this.saveError;
		if (!reason || !message) return null;
		return { kind: 'markdown', path: this.filePath, label: this.label, reason, message };
	}

	#adopt(read: MarkdownFileReadResult): void {
		const raw = typeof read.content === 'string' ? read.content : '';
		this.#breaks = readLineBreaks(raw);
		const text = normalizeLineEnds(raw);
		this.content = text;
		this.originalContent = text;
		this.#revision = read.revision ?? '';
	}

	async #write(text: string): Promise<AutosaveAttemptResult<string>> {
		const file = this.#file;
		if (!file) return { status: 'error', message: MARKDOWN_UNAVAILABLE };
		const content = noteOnDisk(text, this.#breaks);
		const answer = await this.#host().invoke<MarkdownAutosaveCommandResult>('autosave_markdown_file_cmd', {
			path: file.path,
			content,
			expectedRevision: this.#revision,
			force: false
		});
		if (answer?.status === 'saved') {
			this.#breaks = readLineBreaks(content);
			return { status: 'saved', value: answer.revision ?? '' };
		}
		if (answer?.status === 'missing') return { status: 'missing', message: MARKDOWN_MISSING };
		return { status: 'conflict', message: MARKDOWN_CHANGED_OUTSIDE };
	}

	async #forcedWrite(): Promise<boolean> {
		const file = this.#file;
		if (!file) return false;
		const text = this.content;
		try {
			const content = noteOnDisk(text, this.#breaks);
			const answer = await this.#host().invoke<MarkdownAutosaveCommandResult>('autosave_markdown_file_cmd', {
				path: file.path,
				content,
				expectedRevision: this.#revision,
				force: true
			});
			if (answer?.status !== 'saved') return false;
			this.#breaks = readLineBreaks(content);
			this.#revision = answer.revision ?? '';
			this.originalContent = text;
			this.autosave.reset();
			this.#emitSaved();
			return true;
		} catch {
			return false;
		}
	}

	#emitSaved(): void {
		const path = this.filePath;
		if (path) this.#host().emit('core.file.saved', { path });
	}
}

function separatorFor(path: string): string {
	return path.includes('\\') ? '\\' : '/';
}

/** Where `path` lands when `oldPath` moves to `newPath`; null when it is not at or under it. */
export function relocatedPath(path: string, oldPath: string, newPath: string): string | null {
	if (path === oldPath) return newPath;
	const prefix = oldPath + separatorFor(oldPath);
	return path.startsWith(prefix) ? newPath + path.slice(oldPath.length) : null;
}

export class MarkdownDocumentRegistry {
	readonly #documents = new DocumentTable<MarkdownDocumentController>();
	readonly #watches = new Map<string, number>();
	#host: MarkdownDocumentHost | null;

	constructor(host: MarkdownDocumentHost | null = null) {
		this.#host = host;
	}

	configure(host: MarkdownDocumentHost): void {
		this.#host = host;
	}

	#requireHost(): MarkdownDocumentHost {
		if (!this.#host) throw new Error(MARKDOWN_UNAVAILABLE);
		return this.#host;
	}

	getStore(file: FileFacts): MarkdownDocumentController {
		return this.#documents.open(
			file.path,
			() => new MarkdownDocumentController(() => this.#requireHost()),
			(controller) => {
				this.#retainWatch(parentDir(file.path));
				void controller.load(file);
			}
		);
	}

	/** The controller of a path, when one is open. */
	peek(path: string): MarkdownDocumentController | undefined {
		return this.#documents.get(path);
	}

	all(): MarkdownDocumentController[] {
		return this.#documents.values();
	}

	async finalizeAll(): Promise<boolean> {
		const answers = await Promise.all(this.all().map((c) => c.finalize().catch(() => false)));
		return answers.every(Boolean);
	}

	blockedDocuments(): AutosaveBlockedDocument[] {
		return this.all().flatMap((c) => c.blockedDocument() ?? []);
	}

	async retryAll(): Promise<boolean> {
		const paused = this.all().filter((c) => c.autosavePauseReason !== null);
		const answers = await Promise.all(paused.map((c) => c.retryAutosave().catch(() => false)));
		return answers.every(Boolean);
	}

	discardAllPending(): void {
		for (const c of this.all()) c.discardPending();
	}

	async checkDirectory(path: string): Promise<void> {
		const open = this.all().filter((c) => c.filePath !== '' && parentDir(c.filePath) === path);
		await Promise.all(open.map((c) => c.checkExternalChange().catch(() => {})));
	}

	relocate(oldPath: string, newPath: string): void {
		for (const [path, controller] of this.#documents.entries()) {
			const moved = relocatedPath(path, oldPath, newPath);
			if (moved === null || moved === path) continue;
			this.#documents.move(path, moved);
			this.#releaseWatch(parentDir(path));
			this.#retainWatch(parentDir(moved));
			controller.relocatePath(moved);
		}
	}

	/** The folders watched now, with their counts. */
	watchedFolders(): Map<string, number> {
		return new Map(this.#watches);
	}

	#retainWatch(folder: string): void {
		if (!folder) return;
		const count = this.#watches.get(folder) ?? 0;
		this.#watches.set(folder, count + 1);
		if (count === 0) this.#fire('watch_directory_cmd', folder);
	}

	#releaseWatch(folder: string): void {
		if (!folder) return;
		const count = this.#watches.get(folder) ?? 0;
		if (count <= 1) {
			this.#watches.delete(folder);
			this.#fire('unwatch_directory_cmd', folder);
		} else {
			this.#watches.set(folder, count - 1);
		}
	}

	#fire(command: string, path: string): void {
		try {
			void this.#host?.invoke(command, { path }).catch(() => {});
		} catch {
			// no channel: nothing to watch
		}
	}
}

export const markdownDocumentRegistry = new MarkdownDocumentRegistry();
attachMarkdownDocuments(markdownDocumentRegistry);
