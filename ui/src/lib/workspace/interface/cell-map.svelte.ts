// The cell map views read: a read inside an effect follows that one key; a write to a key nobody
// reads costs a plain map write. A reader of thousands of keys at once follows `revision` instead.
// A whole group's values read at once are held as one column (an array by row), not a key each.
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

/** How a key splits into its row and its group, and back: needed to hold columns. */
export interface CellKeyParts {
	rowOf(key: string): string;
	keyOf(row: string, group: string): string;
}

/** One group's values by row: `rows` gives each row's index into `values` (and `ids`, the rows' names). */
export interface HeldColumn<T> {
	ids: readonly string[];
	rows: ReadonlyMap<string, number>;
	values: readonly T[];
}

interface Column<V> {
	ids: readonly string[];
	rows: ReadonlyMap<string, number>;
	values: readonly unknown[];
	make: (value: unknown) => V;
	made: (V | undefined)[];
	// A row written, deleted or dropped since: the key map answers for it.
	gone: Uint8Array;
	live: number;
}

export class CellMap<V> {
	readonly #values = new Map<string, V>();
	readonly #watches = new Map<string, Watch>();
	readonly #all = new Revision();
	readonly #groups = new Map<string, Revision>();
	readonly #groupOf: ((key: string) => string) | null;
	readonly #parts: CellKeyParts | null;
	readonly #columns = new Map<string, Column<V>>();

	/** `groupOf` names the group of a key, for readers of one group's revision; `parts`, to hold columns. */
	constructor(groupOf?: (key: string) => string, parts?: CellKeyParts) {
		this.#groupOf = groupOf ?? null;
		this.#parts = parts ?? null;
	}

	get size(): number {
		let size = this.#values.size;
		for (const column of this.#columns.values()) size += column.live;
		return size;
	}

	/**
	 * Holds a group's values as one column, each row's value made into a map value when first read.
	 * A key the map already holds keeps its own value.
	 */
	holdColumn<T>(group: string, column: HeldColumn<T>, make: (value: T) => V): void {
		if (!this.#groupOf || !this.#parts) throw new Error('A cell map holds columns only with its key parts');
		const held: Column<V> = {
			ids: column.ids,
			rows: column.rows,
			values: column.values,
			make: make as (value: unknown) => V,
			made: [],
			gone: new Uint8Array(column.values.length),
			live: column.values.length
		};
		for (const key of this.#values.keys()) if (this.#groupOf(key) === group) this.#takeOut(held, this.#parts.rowOf(key));
		this.#columns.set(group, held);
		for (const [key, watch] of this.#watches) if (this.#groupOf(key) === group && !this.#values.has(key)) watch.update?.();
		this.#all.touch();
		this.#groups.get(group)?.touch();
	}

	/** Whether the group's values are held as a column. */
	holdsColumn(group: string): boolean {
		return this.#columns.has(group);
	}

	/**
	 * Lets a group's column go; the keys of `keep` still in it stay in the map, each as its own key.
	 * A reader of a key that goes sees it gone.
	 */
	releaseColumn(group: string, keep: Iterable<string>): void {
		const column = this.#columns.get(group);
		if (!column || !this.#groupOf || !this.#parts) return;
		for (const key of keep) {
			if (this.#groupOf(key) !== group) continue;
			const i = column.rows.get(this.#parts.rowOf(key));
			if (i !== undefined && column.gone[i] === 0) this.#values.set(key, this.#made(column, i));
		}
		this.#columns.delete(group);
		for (const [key, watch] of this.#watches) if (this.#groupOf(key) === group && !this.#values.has(key)) watch.update?.();
		if (column.live > 0) {
			this.#all.touch();
			this.#groups.get(group)?.touch();
		}
	}

	/** Whether a value of the group passes `test`, untracked. */
	someOf(group: string, test: (value: V) => boolean): boolean {
		if (!this.#groupOf) return false;
		for (const [key, value] of this.#values) if (test(value) && this.#groupOf(key) === group) return true;
		const column = this.#columns.get(group);
		if (column) for (let i = 0; i < column.ids.length; i++) if (column.gone[i] === 0 && test(this.#made(column, i))) return true;
		return false;
	}

	/** A row's value of a group, untracked and without making its key while the group is held whole. */
	peek(row: string, group: string): V | undefined {
		const column = this.#columns.get(group);
		if (column) {
			const i = column.rows.get(row);
			if (i !== undefined && column.gone[i] === 0) return this.#made(column, i);
		}
		return this.#parts && this.#values.size > 0 ? this.#values.get(this.#parts.keyOf(row, group)) : undefined;
	}

	#made(column: Column<V>, i: number): V {
		return (column.made[i] ??= column.make(column.values[i]));
	}

	// The key's row in its group's column, while the column answers for it.
	#columnIndex(key: string): { column: Column<V>; i: number } | null {
		if (this.#columns.size === 0) return null;
		const column = this.#columns.get(this.#groupOf!(key));
		if (!column) return null;
		const i = column.rows.get(this.#parts!.rowOf(key));
		return i === undefined || column.gone[i] === 1 ? null : { column, i };
	}

	#takeOut(column: Column<V>, row: string): void {
		const i = column.rows.get(row);
		if (i === undefined || column.gone[i] === 1) return;
		column.gone[i] = 1;
		column.live--;
		column.made[i] = undefined;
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
		const value = this.#values.get(key);
		if (value !== undefined) return value;
		const held = this.#columnIndex(key);
		return held ? this.#made(held.column, held.i) : undefined;
	}

	has(key: string): boolean {
		if ($effect.tracking()) this.#watch(key).subscribe();
		return this.#values.has(key) || this.#columnIndex(key) !== null;
	}

	set(key: string, value: V): this {
		let had = this.#values.has(key);
		let previous = this.#values.get(key);
		const held = had ? null : this.#columnIndex(key);
		if (held) {
			had = true;
			previous = this.#made(held.column, held.i);
			this.#takeOut(held.column, this.#parts!.rowOf(key));
		}
		this.#values.set(key, value);
		if (had && previous === value) return this;
		this.#watches.get(key)?.update?.();
		this.#changed(key);
		return this;
	}

	delete(key: string): boolean {
		const held = this.#columnIndex(key);
		if (held) this.#takeOut(held.column, this.#parts!.rowOf(key));
		if (!this.#values.delete(key) && !held) return false;
		this.#watches.get(key)?.update?.();
		this.#changed(key);
		return true;
	}

	*keys(): Generator<string> {
		yield* this.#values.keys();
		for (const [group, column] of this.#columns)
			for (let i = 0; i < column.ids.length; i++) if (column.gone[i] === 0) yield this.#parts!.keyOf(column.ids[i], group);
	}

	*entries(): Generator<[string, V]> {
		yield* this.#values.entries();
		for (const [group, column] of this.#columns)
			for (let i = 0; i < column.ids.length; i++) if (column.gone[i] === 0) yield [this.#parts!.keyOf(column.ids[i], group), this.#made(column, i)];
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
