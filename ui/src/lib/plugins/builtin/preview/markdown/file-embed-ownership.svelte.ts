// Which embed shows a file's live preview: the first to claim it; later embeds of the file defer.
import { SvelteMap } from 'svelte/reactivity';

export class FileEmbedOwnership {
	readonly #owners = new SvelteMap<string, string>();

	/** The owner after the claim: an existing one is kept. */
	claim(path: string, id: string): string {
		const current = this.#owners.get(path);
		if (current !== undefined) return current;
		this.#owners.set(path, id);
		return id;
	}

	owner(path: string): string | undefined {
		return this.#owners.get(path);
	}

	release(path: string, id: string): void {
		if (this.#owners.get(path) === id) this.#owners.delete(path);
	}
}

export const markdownFileEmbedOwnership = new FileEmbedOwnership();
