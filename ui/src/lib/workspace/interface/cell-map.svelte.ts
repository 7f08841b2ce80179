// The cell map views read: a read inside an effect follows that one key; a write to a key nobody
// reads costs a plain map write.
import { createSubscriber } from 'svelte/reactivity';

interface Watch {
	subscribe: () => void;
	update: (() => void) | null;
}

export class CellMap<V> {
	readonly #values = new Map<string, V>();
	readonly #watches = new Map<string, Watch>();

	get size(): number {
		return this.#values.size;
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
		if (!had || previous !== value) this.#watches.get(key)?.update?.();
		return this;
	}

	delete(key: string): boolean {
		if (!this.#values.delete(key)) return false;
		this.#watches.get(key)?.update?.();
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
