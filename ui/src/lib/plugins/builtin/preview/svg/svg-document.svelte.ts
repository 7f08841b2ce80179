// One SVG preview's document: the picture from the file (or from the unsaved source, as a blob
// URL), and the source read only when code mode first opens.
import type { FileFacts, PreviewSession } from '$lib/plugins/types';
import { TextFileDocument, type TextFileHost } from '../text-file/text-file-document.svelte';
import { isOverTextLimit } from '../text-file/text-file-format';

export type SvgMode = 'rendered' | 'code';

export interface SvgUrls {
	fileUrl(path: string): string;
	createObjectUrl(blob: Blob): string;
	revokeObjectUrl(url: string): void;
}

export class SvgDocumentController extends TextFileDocument implements PreviewSession {
	file = $state.raw<FileFacts>({ name: '', path: '', is_dir: false, is_file: true });
	mode = $state<SvgMode>('rendered');
	visualObjectUrl = $state<string | null>(null);
	/** Bumped by each save, so the picture of the file is fetched again. */
	#fileVersion = $state(0);

	readonly isTooLarge = $derived(isOverTextLimit(this.file.size));
	readonly contentLoaded = $derived(this.loaded);

	/** The edited picture while unsaved edits have one, else the file itself. */
	get renderedSrc(): string {
		if (this.isDirty && this.visualObjectUrl) return this.visualObjectUrl;
		return `${this.urls.fileUrl(this.file.path)}${this.#fileVersion > 0 ? `?v=${this.#fileVersion}` : ''}`;
	}

	constructor(
		host: TextFileHost,
		private readonly urls: SvgUrls
	) {
		super(host);
	}

	open(file: FileFacts): void {
		this.file = file;
	}

	async setMode(mode: SvgMode): Promise<void> {
		if (mode === 'code' && !this.loaded && !this.loading && !this.isTooLarge) {
			this.mode = mode;
			await this.load(this.file);
			return;
		}
		if (mode === 'rendered') {
			if (this.isDirty) this.#replaceObjectUrl(this.urls.createObjectUrl(new Blob([this.content], { type: 'image/svg+xml' })));
			else this.#replaceObjectUrl(null);
		}
		this.mode = mode;
	}

	override async save() {
		const outcome = await super.save();
		if (outcome === 'saved') this.#afterSave();
		return outcome;
	}

	override async overwrite() {
		const outcome = await super.overwrite();
		if (outcome === 'saved') this.#afterSave();
		return outcome;
	}

	override revert(): void {
		super.revert();
		if (this.mode === 'rendered') this.#replaceObjectUrl(null);
	}

	override dispose(): void {
		super.dispose();
		this.#replaceObjectUrl(null);
	}

	#afterSave(): void {
		this.#replaceObjectUrl(null);
		this.#fileVersion++;
	}

	#replaceObjectUrl(url: string | null): void {
		if (this.visualObjectUrl) this.urls.revokeObjectUrl(this.visualObjectUrl);
		this.visualObjectUrl = url;
	}
}
