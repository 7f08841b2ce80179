// The compress dialog's state: name, format and the optional password with its confirmation.
import { COMPRESS_FORMATS, defaultArchiveName, freeArchiveName, type CompressChoice, type CompressFormat } from './archive-dialogs';

export class CompressDialogState {
	name = $state('');
	format = $state<CompressFormat>('zip');
	usePassword = $state(false);
	password = $state('');
	confirmation = $state('');
	showPassword = $state(false);

	readonly itemsText: string;
	readonly #base: string;
	readonly #taken: ReadonlySet<string>;
	#proposed: string;

	/** `taken`: archive file names beside the first path; the proposed name avoids them. */
	constructor(paths: readonly string[], taken: ReadonlySet<string> = new Set()) {
		this.#base = defaultArchiveName(paths);
		this.#taken = taken;
		this.#proposed = freeArchiveName(this.#base, this.format, taken);
		this.name = this.#proposed;
		this.itemsText = paths.length === 1 ? '1 item' : `${paths.length} items`;
	}

	readonly formatInfo = $derived(COMPRESS_FORMATS.find((f) => f.id === this.format)!);
	readonly supportsPassword = $derived(this.formatInfo.passwords);
	readonly mismatch = $derived(this.usePassword && this.confirmation !== '' && this.password !== this.confirmation);
	readonly canConfirm = $derived(
		this.name.trim() !== '' && (!this.usePassword || (this.password !== '' && this.password === this.confirmation))
	);

	chooseFormat(format: CompressFormat): void {
		this.format = format;
		// A name still as proposed follows the format: "a.zip" may be taken where "a.7z" is not.
		if (this.name === this.#proposed) {
			this.#proposed = freeArchiveName(this.#base, format, this.#taken);
			this.name = this.#proposed;
		}
		if (!this.supportsPassword) {
			this.usePassword = false;
			this.password = '';
			this.confirmation = '';
		}
	}

	result(): CompressChoice | null {
		if (!this.canConfirm) return null;
		const password = this.usePassword && this.password !== '' ? this.password : null;
		return { outputName: this.name.trim(), format: this.format, password };
	}
}
