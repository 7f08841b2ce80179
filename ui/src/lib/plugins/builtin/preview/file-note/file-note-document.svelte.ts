// The note a Workspace Folder keeps for one of its files, autosaved with revision checks, and
// the registry of them (one per workspace root and subject file).
import type { FileFacts, PreviewToolbarEditorState } from '$lib/plugins/types';
import { getLeafName } from 'brenmoor-ui';
import { AutosaveCoordinator, DocumentTable, autosavedEditorState, errorText, type AutosaveAttemptResult, type AutosavePauseReason } from '../autosave/autosave-coordinator.svelte';
import type { AutosaveBlockedDocument } from '../autosave/autosave-types';
import { EditorHandles, normalizeLineEnds, noteOnDisk, type ScrivetEditorEmbedderHandle } from '../markdown/markdown-editor-contract';
import { readLineBreaks, type StoredLineBreaks } from '$lib/shared/line-breaks';
import { relocatedPath } from '../markdown/markdown-document.svelte';
import { attachFileNoteDocuments, takeFileNoteRead } from '../markdown/note-documents';
import { foregroundLoad } from '$lib/core/foreground-loads';

export const FILE_NOTE_UNAVAILABLE = 'File note is unavailable.';
export const FILE_NOTE_CHANGED = 'The file note changed outside this editor.';
const MAX_NOTE_BYTES = 1_048_576;

const NON_ASCII = /[^\x00-\x7f]/;

/**
 * Whether the text's UTF-8 form is longer than `limit` bytes, counted without encoding a copy (a
 * 1 MiB note is measured on every keystroke). A UTF-16 unit is 1 to 3 bytes, a surrogate pair 4.
 */
export function utf8LengthExceeds(text: string, limit: number): boolean {
	if (text.length > limit) return true;
	if (text.length * 3 <= limit) return false;
	// Plain ASCII, the common case, is one byte a unit: the scan allocates nothing.
	if (!NON_ASCII.test(text)) return false;
	let bytes = 0;
	for (let i = 0; i < text.length; i++) {
		const unit = text.charCodeAt(i);
		if (unit < 0x80) bytes += 1;
		else if (unit < 0x800) bytes += 2;
		else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
			const next = text.charCodeAt(i + 1);
			if (next >= 0xdc00 && next <= 0xdfff) {
				bytes += 4;
				i++;
			} else bytes += 3;
		} else bytes += 3;
		if (bytes > limit) return true;
	}
	return false;
}

export interface FileNoteReadResult {
	content?: string | null;
	revision: string;
}

export interface FileNoteAutosaveCommandResult {
	status: string;
	revision?: string;
}

export interface FileNoteDocumentHost {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	emit(id: string, payload: unknown): void;
}

/** The name a note is shown under on its own, as in the Page tab's toolbar: "Note · {leaf}". */
export function noteDisplayName(subjectPath: string): string {
	const leaf = getLeafName(subjectPath);
	return leaf ? `Note · ${leaf}` : 'Note';
}

export class FileNoteDocumentController {
	content = $state('');
	originalContent = $state('');
	loadError = $state<string | null>(null);
	loading = $state(false);
	pageTabScrollEditor = $state(0);
	pageTabScrollRaw = $state(0);

	#subject = $state('');
	#root = $state('');
	#generation = 0;
	#revision = '';
	#breaks: StoredLineBreaks = readLineBreaks('');
	readonly #editors = new EditorHandles();
	readonly #host: () => FileNoteDocumentHost;
	readonly autosave = new AutosaveCoordinator<string>({
		getSource: () => this.content,
		write: (text) => this.#write(text),
		onSaved: (text, revision) => {
			this.originalContent = text;
			this.#revision = revision;
			this.#emitSaved(text);
		}
	});

	constructor(host: () => FileNoteDocumentHost) {
		this.#host = host;
	}

	readonly isDirty = $derived(this.content !== this.originalContent);
	readonly saving = $derived(this.autosave.saving);
	readonly saveError = $derived(this.autosave.error);
	readonly autosavePauseReason = $derived<AutosavePauseReason | null>(this.autosave.pauseReason);
	readonly hasPendingAutosave = $derived(this.autosave.isPending);
	readonly subjectPath = $derived(this.#subject);
	readonly workspaceRootPath = $derived(this.#root);
	readonly label = $derived(`${getLeafName(this.#subject)} note`);
	readonly displayName = $derived(noteDisplayName(this.#subject));
	readonly isTooLarge = $derived(utf8LengthExceeds(this.content, MAX_NOTE_BYTES));

	readonly editor: PreviewToolbarEditorState = $derived(autosavedEditorState(this));

	async load(subjectFile: FileFacts, workspaceRootPath: string): Promise<void> {
		this.#subject = subjectFile.path;
		this.#root = workspaceRootPath;
		const generation = ++this.#generation;
		this.loading = true;
		this.loadError = null;
		this.autosave.reset();
		this.content = '';
		this.originalContent = '';
		this.pageTabScrollEditor = 0;
		this.pageTabScrollRaw = 0;
		try {
			const read = await (takeFileNoteRead<FileNoteReadResult>(subjectFile.path, workspaceRootPath) ??
				// Shown as it arrives: a foreground load.
				foregroundLoad(() =>
					this.#host().invoke<FileNoteReadResult>('get_file_note_autosave_cmd', {
						workspacePath: workspaceRootPath,
						filePath: subjectFile.path
					})
				));
			if (generation !== this.#generation) return;
			const raw = typeof read?.content === 'string' ? read.content : '';
			this.#breaks = readLineBreaks(raw);
			const text = normalizeLineEnds(raw);
			this.content = text;
			this.originalContent = text;
			this.#revision = read?.revision ?? '';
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

	async reloadFromStorage(): Promise<void> {
		if (!this.#subject || !this.#root) return;
		const subject: FileFacts = { name: getLeafName(this.#subject), path: this.#subject, is_file: true, is_dir: false, is_workspace: false, size: 0 };
		await this.load(subject, this.#root);
	}

	async overwriteConflict(): Promise<boolean> {
		if (!this.#subject || !this.#root) return false;
		const text = this.content;
		const content = noteOnDisk(text, this.#breaks);
		try {
			const answer = await this.#host().invoke<FileNoteAutosaveCommandResult>('autosave_file_note_cmd', {
				workspacePath: this.#root,
				filePath: this.#subject,
				content,
				expectedRevision: this.#revision,
				force: true
			});
			if (answer?.status !== 'saved') return false;
			this.#breaks = readLineBreaks(content);
			this.#revision = answer.revision ?? '';
			this.originalContent = text;
			this.autosave.reset();
			this.#emitSaved(text);
			return true;
		} catch {
			return false;
		}
	}

	discardPending(): void {
		this.autosave.discardPending();
	}

	revert(): void {
		this.content = this.originalContent;
		this.autosave.reset();
	}

	relocatePaths(subjectPath: string, workspaceRootPath: string): void {
		if (subjectPath === this.#subject && workspaceRootPath === this.#root) return;
		this.#subject = subjectPath;
		this.#root = workspaceRootPath;
		this.autosave.moved();
	}

	retainOnRelease(): boolean {
		return this.isDirty || this.saving || this.hasPendingAutosave;
	}

	blockedDocument(): AutosaveBlockedDocument | null {
		const reason = this.autosavePauseReason;
		const message = this.saveError;
		if (!reason || !message) return null;
		return { kind: 'file-note', path: this.#subject, label: this.label, reason, message };
	}

	async #write(text: string): Promise<AutosaveAttemptResult<string>> {
		if (!this.#subject || !this.#root) return { status: 'error', message: FILE_NOTE_UNAVAILABLE };
		const content = noteOnDisk(text, this.#breaks);
		const answer = await this.#host().invoke<FileNoteAutosaveCommandResult>('autosave_file_note_cmd', {
			workspacePath: this.#root,
			filePath: this.#subject,
			content,
			expectedRevision: this.#revision,
			force: false
		});
		if (answer?.status === 'saved') {
			this.#breaks = readLineBreaks(content);
			return { status: 'saved', value: answer.revision ?? '' };
		}
		return { status: 'conflict', message: FILE_NOTE_CHANGED };
	}

	#emitSaved(text: string): void {
		this.#host().emit('core.file-note.saved', { path: this.#subject, workspacePath: this.#root, hasNote: text.trim() !== '' });
	}
}

const noteKey = (root: string, subject: string) => `${root}\u0000${subject}`;

export class FileNoteDocumentRegistry {
	readonly #documents = new DocumentTable<FileNoteDocumentController>();
	#host: FileNoteDocumentHost | null;

	constructor(host: FileNoteDocumentHost | null = null) {
		this.#host = host;
	}

	configure(host: FileNoteDocumentHost): void {
		this.#host = host;
	}

	#requireHost(): FileNoteDocumentHost {
		if (!this.#host) throw new Error(FILE_NOTE_UNAVAILABLE);
		return this.#host;
	}

	getStore(subjectFile: FileFacts, workspaceRootPath: string): FileNoteDocumentController {
		return this.#documents.open(
			noteKey(workspaceRootPath, subjectFile.path),
			() => new FileNoteDocumentController(() => this.#requireHost()),
			(controller) => void controller.load(subjectFile, workspaceRootPath)
		);
	}

	peek(subjectPath: string, workspaceRootPath: string): FileNoteDocumentController | undefined {
		return this.#documents.get(noteKey(workspaceRootPath, subjectPath));
	}

	all(): FileNoteDocumentController[] {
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

	relocate(oldPath: string, newPath: string): void {
		for (const [key, controller] of this.#documents.entries()) {
			const subject = relocatedPath(controller.subjectPath, oldPath, newPath) ?? controller.subjectPath;
			const root = relocatedPath(controller.workspaceRootPath, oldPath, newPath) ?? controller.workspaceRootPath;
			if (subject === controller.subjectPath && root === controller.workspaceRootPath) continue;
			this.#documents.move(key, noteKey(root, subject));
			controller.relocatePaths(subject, root);
		}
	}
}

export const fileNoteDocumentRegistry = new FileNoteDocumentRegistry();
attachFileNoteDocuments(fileNoteDocumentRegistry);
