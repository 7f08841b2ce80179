// Debounced, serial, retried and pausable autosave of one text document.
import { SvelteMap } from 'svelte/reactivity';
import type { PreviewToolbarEditorState } from '$lib/plugins/types';

export type AutosavePauseReason = 'error' | 'conflict' | 'missing';

export type AutosaveAttemptResult<T> =
	| { status: 'saved'; value: T }
	| { status: AutosavePauseReason; message: string };

export interface AutosaveCoordinatorOptions<T> {
	getSource(): string;
	write(text: string): Promise<AutosaveAttemptResult<T>>;
	onSaved(text: string, value: T): void;
	delayMs?: number;
}

/** Waits before the second and the third write after an error. */
export const RETRY_DELAYS_MS = [250, 1000] as const;
export const DEFAULT_AUTOSAVE_DELAY_MS = 500;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class AutosaveCoordinator<T> {
	saving = $state(false);
	pauseReason = $state<AutosavePauseReason | null>(null);
	error = $state<string | null>(null);
	#requested = $state(0);
	#persisted = $state(0);
	#timer: ReturnType<typeof setTimeout> | null = null;
	#drain: Promise<boolean> | null = null;
	#movedDuringWrite = false;
	readonly #options: AutosaveCoordinatorOptions<T>;

	constructor(options: AutosaveCoordinatorOptions<T>) {
		this.#options = options;
	}

	readonly isPaused = $derived(this.pauseReason !== null);
	readonly isPending = $derived(this.saving || this.#requested > this.#persisted);

	reset(): void {
		this.#cancelTimer();
		this.#requested = 0;
		this.#persisted = 0;
		this.pauseReason = null;
		this.error = null;
	}

	/** One more change: the write moves `delayMs` past it. */
	schedule(): void {
		this.#requested += 1;
		this.#cancelTimer();
		if (this.pauseReason !== null) return;
		this.#timer = setTimeout(() => {
			this.#timer = null;
			void this.#runDrain();
		}, this.#options.delayMs ?? DEFAULT_AUTOSAVE_DELAY_MS);
	}

	/** Writes what is pending now; true when everything is on disk. */
	flush(): Promise<boolean> {
		this.#cancelTimer();
		if (this.pauseReason !== null) return Promise.resolve(false);
		return this.#runDrain();
	}

	/** Leaves the pause and writes at least once. */
	retry(): Promise<boolean> {
		this.pauseReason = null;
		this.error = null;
		if (this.#requested <= this.#persisted) this.#requested = this.#persisted + 1;
		return this.flush();
	}

	pause(reason: AutosavePauseReason, message: string): void {
		this.#cancelTimer();
		this.pauseReason = reason;
		this.error = message;
	}

	/** Nothing counts as pending any more; the text itself is left as it is. */
	discardPending(): void {
		this.#cancelTimer();
		this.#persisted = this.#requested;
		this.pauseReason = null;
		this.error = null;
	}

	/**
	 * The document's file has another name now. A write or check made under the old name between
	 * the move and the window hearing it found nothing there: its pause is lifted (a write refused
	 * under the old name is tried again under the new one) and the revision check decides afresh.
	 */
	moved(): void {
		if (this.saving) this.#movedDuringWrite = true;
		else if (this.pauseReason !== null) void this.retry();
	}

	#cancelTimer(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
	}

	#runDrain(): Promise<boolean> {
		if (this.#drain) return this.#drain;
		const drain = this.#drainLoop().finally(() => {
			if (this.#drain === drain) this.#drain = null;
		});
		this.#drain = drain;
		return drain;
	}

	async #drainLoop(): Promise<boolean> {
		if (this.pauseReason !== null) return false;
		this.saving = true;
		try {
			while (this.pauseReason === null && this.#persisted < this.#requested) {
				const target = this.#requested;
				const text = this.#options.getSource();
				this.#movedDuringWrite = false;
				const result = await this.#attempt(text);
				if (result.status !== 'saved' && this.#movedDuringWrite) continue;
				if (result.status !== 'saved') {
					this.pauseReason = result.status;
					this.error = result.message;
					return false;
				}
				this.#persisted = Math.max(this.#persisted, target);
				this.error = null;
				this.#options.onSaved(text, result.value);
			}
			return this.pauseReason === null;
		} finally {
			this.saving = false;
		}
	}

	async #attempt(text: string): Promise<AutosaveAttemptResult<T>> {
		let result = await this.#writeOnce(text);
		for (const delay of RETRY_DELAYS_MS) {
			if (result.status !== 'error') return result;
			await sleep(delay);
			result = await this.#writeOnce(text);
		}
		return result;
	}

	async #writeOnce(text: string): Promise<AutosaveAttemptResult<T>> {
		try {
			return await this.#options.write(text);
		} catch (err) {
			return { status: 'error', message: errorText(err) };
		}
	}
}

export function errorText(err: unknown): string {
	if (err instanceof Error && err.message) return err.message;
	if (typeof err === 'string' && err) return err;
	return 'Unknown error';
}

/**
 * The window's open documents of one kind by key. Reads are reactive, so a view that looked before a
 * document was asked for sees it once it is; each document is built detached from the view that asked.
 */
/** What the preview toolbar reads of an autosaved document: its state and its save and finalize. */
export function autosavedEditorState(document: { readonly isDirty: boolean; readonly saving: boolean; save(): unknown; finalize(): Promise<boolean> }): PreviewToolbarEditorState {
	return { isDirty: document.isDirty, autosave: true, saving: document.saving, onSave: () => document.save(), onFinalize: () => document.finalize() };
}

export class DocumentTable<C> {
	readonly #documents = new SvelteMap<string, C>();

	get(key: string): C | undefined {
		return this.#documents.get(key);
	}

	/** The document of `key`, made (and handed to `opened`) when there is none yet. */
	open(key: string, make: () => C, opened?: (document: C) => void): C {
		const found = this.#documents.get(key);
		if (found) return found;
		const document = createDetached(make);
		this.#documents.set(key, document);
		opened?.(document);
		return document;
	}

	/** Files the document of `from` under `to`. */
	move(from: string, to: string): void {
		const document = this.#documents.get(from);
		if (document === undefined || from === to) return;
		this.#documents.delete(from);
		this.#documents.set(to, document);
	}

	entries(): [string, C][] {
		return [...this.#documents];
	}

	values(): C[] {
		return [...this.#documents.values()];
	}
}

/**
 * Builds a long-lived document outside whatever view asked for it first: its derived fields would
 * otherwise belong to that view's effect and stop following their state once the view is gone.
 */
export function createDetached<T>(make: () => T): T {
	let made: { value: T } | null = null;
	$effect.root(() => {
		made = { value: make() };
	});
	// Svelte's server build, used by tests run under Node, never runs a root's function.
	return (made as { value: T } | null)?.value ?? make();
}
