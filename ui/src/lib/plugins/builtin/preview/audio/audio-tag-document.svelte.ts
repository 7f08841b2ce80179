// One audio file's tag document: the values as edited and as last loaded or saved, the cover
// draft, and the save that writes both into the file. Shared by every place that shows the file.
import type { FileFacts, FileMetadata, PreviewSession, PreviewToolbarEditorState } from '$lib/plugins/types';
import type { WriteAudioTagsRequest } from '$lib/audio/audio-tags';
import { RelocationSignal, sendAcrossRename } from '$lib/preview/save-across-rename';
import { EDITABLE_AUDIO_TAG_KEYS, valuesEqual, valuesFromExtracted, type AudioTagValues } from './audio-tag-fields';

export interface NewCover {
	mimeType: string;
	dataBase64: string;
	previewUrl: string;
}

export type CoverDraft = 'unchanged' | 'removed' | NewCover;

export interface AudioTagDocumentHost {
	extract(file: FileFacts): Promise<FileMetadata>;
	stat(path: string): Promise<{ size: number; modified: number | null }>;
	resolveCover(path: string): Promise<string | null>;
	write(request: WriteAudioTagsRequest): Promise<void>;
	/** Forgets the registry's cached metadata of the path. */
	invalidate(path: string): void;
	emitSaved(path: string): void;
}

export const MAX_COVER_BYTES = 8 * 1024 * 1024;
export const COVER_PICKER_ACCEPT = 'image/jpeg,image/png,image/gif,image/bmp';

const errorText = (error: unknown, fallback: string) =>
	error instanceof Error ? error.message : typeof error === 'string' && error !== '' ? error : fallback;

/** The picture type the bytes begin with, among the four a cover may be; none otherwise. */
export function sniffCoverType(bytes: Uint8Array): string | null {
	const starts = (...sig: number[]) => sig.every((b, i) => bytes[i] === b);
	if (starts(0xff, 0xd8, 0xff)) return 'image/jpeg';
	if (starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return 'image/png';
	if (starts(0x47, 0x49, 0x46, 0x38)) return 'image/gif';
	if (starts(0x42, 0x4d)) return 'image/bmp';
	return null;
}

function toBase64(bytes: Uint8Array): string {
	let text = '';
	const chunk = 0x8000;
	for (let i = 0; i < bytes.length; i += chunk) text += String.fromCharCode(...bytes.subarray(i, i + chunk));
	return btoa(text);
}

/** Checks a picked picture and encodes it; a wrong type or size fails with a message. */
export async function coverFromFile(file: Blob): Promise<NewCover> {
	if (file.size > MAX_COVER_BYTES) throw new Error('The cover image is larger than 8 MiB');
	const bytes = new Uint8Array(await file.arrayBuffer());
	const mimeType = sniffCoverType(bytes);
	const declared = file.type || 'image/jpeg';
	if (!mimeType || !COVER_PICKER_ACCEPT.split(',').includes(declared)) {
		throw new Error('Choose a JPEG, PNG, GIF or BMP image for the cover');
	}
	const dataBase64 = toBase64(bytes);
	return { mimeType, dataBase64, previewUrl: `data:${mimeType};base64,${dataBase64}` };
}

export class AudioTagDocumentController implements PreviewSession {
	values = $state<AudioTagValues>({});
	baselineValues = $state.raw<AudioTagValues>({});
	coverDraft = $state.raw<CoverDraft>('unchanged');
	coverBaselineUrl = $state<string | null>(null);
	coverPreviewUrl = $state<string | null>(null);
	loadError = $state<string | null>(null);
	saveError = $state<string | null>(null);
	loading = $state(false);
	saving = $state(false);

	#host: AudioTagDocumentHost;
	#file: FileFacts | null = null;
	#generation = 0;
	#relocations = new RelocationSignal();

	constructor(host: AudioTagDocumentHost) {
		this.#host = host;
	}

	get file(): FileFacts | null {
		return this.#file;
	}

	readonly isDirty = $derived(
		!valuesEqual(this.values, this.baselineValues) ||
			(this.coverDraft === 'removed' && this.coverBaselineUrl !== null) ||
			typeof this.coverDraft === 'object'
	);

	readonly editor: PreviewToolbarEditorState = $derived({
		isDirty: this.isDirty,
		saving: this.saving,
		onSave: () => this.save(),
		onRevert: () => this.revert()
	});

	retainOnRelease(): boolean {
		return this.isDirty || this.saving;
	}

	/** A rename keeps the edits; a save refused under the old name is sent again under the new one. */
	relocate(oldPath: string, newPath: string): void {
		if (this.#file?.path !== oldPath) return;
		this.#file = { ...this.#file, path: newPath };
		this.#relocations.heard();
	}

	async load(file: FileFacts, coverUrl: string | null): Promise<void> {
		this.#file = file;
		const generation = ++this.#generation;
		this.loading = true;
		this.loadError = null;
		this.saveError = null;
		this.coverDraft = 'unchanged';
		this.coverBaselineUrl = coverUrl;
		this.coverPreviewUrl = coverUrl;
		this.values = {};
		this.baselineValues = {};
		try {
			const metadata = await this.#host.extract(file);
			if (generation !== this.#generation) return;
			const values = valuesFromExtracted(metadata?.extracted);
			this.values = { ...values };
			this.baselineValues = values;
		} catch (error) {
			if (generation === this.#generation) this.loadError = errorText(error, 'Could not read the tags');
		} finally {
			if (generation === this.#generation) this.loading = false;
		}
	}

	setField(key: string, text: string): void {
		this.values[key] = text;
		this.saveError = null;
	}

	async setCoverFromFile(file: Blob): Promise<void> {
		try {
			const cover = await coverFromFile(file);
			this.coverDraft = cover;
			this.coverPreviewUrl = cover.previewUrl;
			this.saveError = null;
		} catch (error) {
			this.saveError = errorText(error, 'Could not read the picture');
		}
	}

	removeCover(): void {
		this.coverDraft = 'removed';
		this.coverPreviewUrl = null;
	}

	revert(): void {
		this.values = { ...this.baselineValues };
		this.coverDraft = 'unchanged';
		this.coverPreviewUrl = this.coverBaselineUrl;
		this.saveError = null;
	}

	/** The fields a save sends: the editable keys the person changed, an empty text clearing its tag.
	 * A key left as read stays as the file holds it (a joined reading of two tags is never written back). */
	fieldsToSend(): Record<string, string> {
		const changed = EDITABLE_AUDIO_TAG_KEYS.filter((key) => (this.values[key] ?? '') !== (this.baselineValues[key] ?? ''));
		return Object.fromEntries(changed.map((key) => [key, this.values[key] ?? '']));
	}

	async save(): Promise<void> {
		const file = this.#file;
		if (!file || this.saving || !this.isDirty) return;
		const generation = this.#generation;
		this.saving = true;
		try {
			const draft = this.coverDraft;
			const request: Omit<WriteAudioTagsRequest, 'path'> = { fields: this.fieldsToSend() };
			if (draft === 'removed') request.coverArt = null;
			else if (typeof draft === 'object') request.coverArt = { mimeType: draft.mimeType, dataBase64: draft.dataBase64 };
			const { path } = await sendAcrossRename({
				// Another file loaded meanwhile is never written with these tags.
				path: () => (generation === this.#generation ? (this.#file?.path ?? null) : null),
				send: (at) => this.#host.write({ ...request, path: at }),
				vanished: async (outcome, at) => !outcome.ok && !(await this.#host.stat(at).then(() => true, () => false)),
				relocations: this.#relocations
			});
			this.#host.invalidate(path);
			this.#host.emitSaved(path);
			const stat = await this.#host.stat(path);
			const fresh: FileFacts = { ...(this.#file ?? file), path, size: stat.size, modified: stat.modified };
			this.#file = fresh;
			const metadata = await this.#host.extract(fresh);
			const values = valuesFromExtracted(metadata?.extracted);
			this.values = { ...values };
			this.baselineValues = values;
			this.coverDraft = 'unchanged';
			const cover = await this.#host.resolveCover(path).catch(() => null);
			this.coverBaselineUrl = cover;
			this.coverPreviewUrl = cover;
			this.saveError = null;
		} catch (error) {
			this.saveError = errorText(error, 'Could not save the tags');
		} finally {
			this.saving = false;
		}
	}
}

export interface LeaveDocumentHost {
	/** The file is still the one shown (the editor was only mounted again). */
	stillShown(path: string): boolean;
	confirmDiscard(): Promise<boolean>;
	/** Selects the file again in the active pane when it is listed there. */
	reselect(path: string): void;
	/** Lets the document go once nobody shows it. */
	release(path: string): void;
}

/**
 * Another file was chosen while this document holds unsaved edits: asks to discard them. On
 * refusal the edited file is selected again and the edits stay; on consent they are reverted.
 * True when the document may be left.
 */
export function leaveAudioTagDocument(doc: AudioTagDocumentController, host: LeaveDocumentHost): Promise<boolean> {
	// The panel may both change the editor's file and unmount it for one choice: one question.
	const asking = pendingLeaves.get(doc);
	if (asking) return asking;
	const leave = askToLeave(doc, host).finally(() => pendingLeaves.delete(doc));
	pendingLeaves.set(doc, leave);
	return leave;
}

const pendingLeaves = new WeakMap<AudioTagDocumentController, Promise<boolean>>();

async function askToLeave(doc: AudioTagDocumentController, host: LeaveDocumentHost): Promise<boolean> {
	const path = doc.file?.path;
	if (path === undefined || !doc.isDirty || doc.saving || host.stillShown(path)) return true;
	if (!(await host.confirmDiscard())) {
		host.reselect(path);
		return false;
	}
	doc.revert();
	host.release(path);
	return true;
}
