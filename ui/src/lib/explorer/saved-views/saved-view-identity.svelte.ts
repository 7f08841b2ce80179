// The name and icon editing of one saved view: the name is saved when its field is left, the icon
// at once; saves run one after another, and each edit carries a revision so a late answer does not
// overwrite a newer edit.
import type { SavedView } from '$lib/layout/views/saved-view-state.svelte';

export const VIEW_NAME_REQUIRED = 'View name is required';
export const COULD_NOT_SAVE_VIEW = 'Could not save view';

export interface SavedViewIdentityHost {
	view(id: string): SavedView | undefined;
	/** Saves the identity; answers the stored view, or nothing when the view is gone. */
	save(id: string, patch: { name?: string; icon?: string }): Promise<SavedView | undefined>;
}

export class SavedViewIdentity {
	readonly #host: SavedViewIdentityHost;
	readonly #id: string;
	/** The typed name while it differs from the stored one, with the revision of its edit. */
	pendingName = $state<{ value: string; revision: number } | null>(null);
	message = $state('');
	#revision = 0;
	#queue: Promise<void> = Promise.resolve();

	constructor(host: SavedViewIdentityHost, viewId: string) {
		this.#host = host;
		this.#id = viewId;
	}

	get name(): string {
		return this.pendingName?.value ?? this.#host.view(this.#id)?.name ?? '';
	}

	input(text: string): void {
		this.pendingName = { value: text, revision: ++this.#revision };
	}

	/** Escape: the edit is dropped and the stored name shows again. */
	drop(): void {
		this.pendingName = null;
		this.message = '';
	}

	commitName(): Promise<void> {
		const pending = this.pendingName;
		const view = this.#host.view(this.#id);
		if (!pending || !view) return this.#queue;
		const name = pending.value.trim();
		if (name === '') {
			this.pendingName = null;
			this.message = VIEW_NAME_REQUIRED;
			return this.#queue;
		}
		if (name === view.name) {
			this.pendingName = null;
			return this.#queue;
		}
		this.message = '';
		return this.#save({ name }, pending.revision);
	}

	setIcon(icon: string | null): Promise<void> {
		this.message = '';
		return this.#save({ icon: icon ?? '' }, ++this.#revision);
	}

	#save(patch: { name?: string; icon?: string }, revision: number): Promise<void> {
		this.#queue = this.#queue.then(async () => {
			let saved: SavedView | undefined;
			try {
				saved = this.#host.view(this.#id) ? await this.#host.save(this.#id, patch) : undefined;
			} catch {
				saved = undefined;
			}
			if (!saved) this.message = COULD_NOT_SAVE_VIEW;
			// Only the answer to the newest edit clears the field's pending text.
			if (this.pendingName?.revision === revision) this.pendingName = null;
		});
		return this.#queue;
	}
}
