// The confirmation dialog's folder count, asked again on every change of depth.
import type { CopyDepth } from './copy-view-to-subfolders';

/** Counts for the confirmation dialog; only the latest request's answer is kept. */
export class CopyTargetCounter {
	count = $state<number | null>(null);
	counting = $state(false);
	targets: string[] = [];
	#request = 0;
	readonly #collect: (depth: CopyDepth) => Promise<string[]>;

	constructor(collect: (depth: CopyDepth) => Promise<string[]>) {
		this.#collect = collect;
	}

	async recount(depth: CopyDepth): Promise<void> {
		const request = ++this.#request;
		this.counting = true;
		let found: string[];
		try {
			found = await this.#collect(depth);
		} catch {
			// A failed count reads as none.
			found = [];
		}
		if (request !== this.#request) return;
		this.targets = found;
		this.count = found.length;
		this.counting = false;
	}
}
