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
});
