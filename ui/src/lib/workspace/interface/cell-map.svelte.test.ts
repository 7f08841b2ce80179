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
});
