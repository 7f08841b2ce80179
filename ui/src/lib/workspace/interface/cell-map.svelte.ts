// The cell map views read: a read inside an effect follows that one key; a write to a key nobody
// reads costs a plain map write. A reader of thousands of keys at once follows `revision` instead.
import { createSubscriber } from 'svelte/reactivity';

interface Watch {
	subscribe: () => void;
	update: (() => void) | null;
}

/**
 * A revision that moves once between two reads, so a batch of writes costs one signal write. It
 * follows through a subscriber, so one made inside the reaction that reads it is still followed.
 */
class Revision {
	#value = 0;
	#read = false;
	#update: (() => void) | null = null;
	readonly #subscribe = createSubscriber((update) => {
		this.#update = update;
		return () => (this.#update = null);
	});

	take(): number {
		this.#subscribe();
		this.#read = true;
		return this.#value;
	}

	touch(): void {
		if (!this.#read) return;
		this.#read = false;
		this.#value++;
		this.#update?.();
	}
}

export class CellMap<V> {
	readonly #values = new Map<string, V>();
	readonly #watches = new Map<string, Watch>();
	readonly #all = new Revision();
	readonly #groups = new Map<string, Revision>();
	readonly #groupOf: ((key: string) => string) | null;

	/** `groupOf` names the group of a key, for readers of one group's revision. */
	constructor(groupOf?: (key: string) => string) {
		this.#groupOf = groupOf ?? null;
	}

	get size(): number {
		return this.#values.size;
	}

	/** Changes when any value changes. */
	get revision(): number {
		return this.#all.take();
	}

	/** Changes when a value of the group's keys changes. */
	revisionOf(group: string): number {
		let revision = this.#groups.get(group);
		if (!revision) this.#groups.set(group, (revision = new Revision()));
		return revision.take();
	}

	#changed(key: string): void {
		this.#all.touch();
		if (this.#groupOf && this.#groups.size > 0) this.#groups.get(this.#groupOf(key))?.touch();
	}

	get(key: string): V | undefined {
		if ($effect.tracking()) this.#watch(key).subscribe();
		return this.#values.get(key);
	}

	has(key: string): boolean {
		if ($effect.tracking()) this.#watch(key).subscribe();
		return this.#values.has(key);
	}

	set(key: string, value: V): this {
		const had = this.#values.has(key);
		const previous = this.#values.get(key);
		this.#values.set(key, value);
		if (had && previous === value) return this;
		this.#watches.get(key)?.update?.();
		this.#changed(key);
		return this;
	}

	delete(key: string): boolean {
		if (!this.#values.delete(key)) return false;
		this.#watches.get(key)?.update?.();
		this.#changed(key);
		return true;
	}

	keys(): MapIterator<string> {
		return this.#values.keys();
	}

	entries(): MapIterator<[string, V]> {
		return this.#values.entries();
	}

	#watch(key: string): Watch {
		let watch = this.#watches.get(key);
		if (watch) return watch;
		const made: Watch = {
			update: null,
			subscribe: createSubscriber((update) => {
				made.update = update;
				return () => {
					made.update = null;
					if (this.#watches.get(key) === made) this.#watches.delete(key);
				};
			})
		};
		this.#watches.set(key, (watch = made));
		return watch;
	}
}
