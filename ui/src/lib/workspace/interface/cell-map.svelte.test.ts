import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { CellMap } from './cell-map.svelte';

describe('cell map', () => {
	it('re-runs a reader when its own key changes or goes, never for another key', () => {
		const cells = new CellMap<number>();
		cells.set('a', 1);
		const seen: (number | undefined)[] = [];
		const stop = $effect.root(() => {
			$effect(() => {
				seen.push(cells.get('a'));
			});
		});
		flushSync();
		cells.set('b', 5);
		flushSync();
		cells.set('a', 2);
		flushSync();
		cells.delete('a');
		flushSync();
		cells.set('a', 3);
		flushSync();
		expect(seen).toEqual([1, 2, undefined, 3]);
		stop();
		cells.set('a', 4);
		flushSync();
		expect(seen).toEqual([1, 2, undefined, 3]);
		expect(cells.get('a')).toBe(4);
	});

	it('re-runs a reader of the revision once for a batch of writes, and sees every value of it', () => {
		const cells = new CellMap<number>();
		let runs = 0;
		const sums: number[] = [];
		const stop = $effect.root(() => {
			$effect(() => {
				void cells.revision;
				runs++;
				let sum = 0;
				for (const [, v] of cells.entries()) sum += v;
				sums.push(sum);
			});
		});
		flushSync();
		for (let i = 0; i < 1000; i++) cells.set(`k${i}`, 1);
		flushSync();
		cells.set('k0', 1);
		flushSync();
		cells.delete('k1');
		cells.set('k2', 5);
		flushSync();
		expect(sums).toEqual([0, 1000, 1003]);
		expect(runs).toBe(3);
		stop();
	});

	it('re-runs a reader of one group only for writes to that group', () => {
		const cells = new CellMap<number>((key) => key.split(':')[1]);
		const runs = { due: 0, all: 0 };
		const stop = $effect.root(() => {
			$effect(() => {
				void cells.revisionOf('due');
				runs.due++;
			});
			$effect(() => {
				void cells.revision;
				runs.all++;
			});
		});
		flushSync();
		cells.set('f1:size', 1);
		flushSync();
		expect(runs).toEqual({ due: 1, all: 2 });
		cells.set('f1:due', 1);
		cells.set('f2:due', 2);
		flushSync();
		expect(runs).toEqual({ due: 2, all: 3 });
		cells.delete('f2:due');
		flushSync();
		expect(runs).toEqual({ due: 3, all: 4 });
		stop();
	});

	describe('a group held as one column', () => {
		const parts = { rowOf: (key: string) => key.split(':')[0], keyOf: (row: string, group: string) => `${row}:${group}` };
		const held = () => {
			const cells = new CellMap<{ v: number | null }>((key) => key.split(':')[1], parts);
			cells.set('f1:due', { v: 100 });
			cells.holdColumn('due', { ids: ['f1', 'f2', 'f3'], rows: new Map([['f1', 0], ['f2', 1], ['f3', 2]]), values: [1, 2, null] }, (v) => ({ v }));
			return cells;
		};

		it('answers its rows like keys, a key held before keeping its own value, each write or delete taking the row out', () => {
			const cells = held();
			expect([cells.get('f1:due'), cells.get('f2:due'), cells.get('f3:due'), cells.get('f4:due')]).toEqual([{ v: 100 }, { v: 2 }, { v: null }, undefined]);
			// Read twice, a row is the same value: a write of it changes nothing.
			expect(cells.get('f2:due')).toBe(cells.peek('f2', 'due'));
			expect([cells.size, cells.has('f3:due'), cells.has('f4:due')]).toEqual([3, true, false]);
			expect(new Map(cells.entries())).toEqual(new Map([['f1:due', { v: 100 }], ['f2:due', { v: 2 }], ['f3:due', { v: null }]]));
			expect(cells.someOf('due', (c) => c.v === null)).toBe(true);
			expect(cells.someOf('size', () => true)).toBe(false);
			cells.set('f2:due', { v: 20 });
			expect(cells.delete('f3:due')).toBe(true);
			expect(cells.delete('f3:due')).toBe(false);
			expect([cells.get('f2:due'), cells.peek('f2', 'due'), cells.get('f3:due'), cells.peek('f3', 'due'), cells.size]).toEqual([{ v: 20 }, { v: 20 }, undefined, undefined, 2]);
			expect([...cells.keys()].sort()).toEqual(['f1:due', 'f2:due']);
		});

		it('re-runs the readers of a row and of its group when the row changes, goes, or the column goes', () => {
			const cells = held();
			const seen: Record<string, unknown[]> = { f2: [], f3: [], group: [] };
			const stop = $effect.root(() => {
				$effect(() => void seen.f2.push(cells.get('f2:due')?.v));
				$effect(() => void seen.f3.push(cells.get('f3:due')?.v));
				$effect(() => void seen.group.push(cells.revisionOf('due')));
			});
			flushSync();
			cells.set('f2:due', cells.get('f2:due')!);
			flushSync();
			cells.set('f2:due', { v: 5 });
			flushSync();
			cells.delete('f3:due');
			flushSync();
			expect(seen).toEqual({ f2: [2, 5], f3: [null, undefined], group: [0, 1, 2] });
			// A new column for the group reaches a reader whose row it fills.
			cells.holdColumn('due', { ids: ['f3'], rows: new Map([['f3', 0]]), values: [7] }, (v) => ({ v }));
			flushSync();
			expect(seen.f3).toEqual([null, undefined, 7]);
			// Let go: a kept row stays as its own key, the others' readers see them gone.
			cells.releaseColumn('due', ['f3:due']);
			flushSync();
			expect(seen.f3).toEqual([null, undefined, 7]);
			cells.holdColumn('due', { ids: ['f9'], rows: new Map([['f9', 0]]), values: [9] }, (v) => ({ v }));
			const nine: unknown[] = [];
			const stopNine = $effect.root(() => {
				$effect(() => void nine.push(cells.get('f9:due')?.v));
			});
			flushSync();
			cells.releaseColumn('due', []);
			flushSync();
			expect(nine).toEqual([9, undefined]);
			expect([cells.get('f3:due'), cells.get('f2:due'), cells.holdsColumn('due')]).toEqual([{ v: 7 }, { v: 5 }, false]);
			stop();
			stopNine();
		});
	});
});

