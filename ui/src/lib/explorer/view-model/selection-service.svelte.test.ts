import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { SelectionService } from './selection-service.svelte';
import { entry } from './test-entries';

describe('a selection of every row', () => {
	it('is followed by what reads it through each later click, and the rows read it as selected', () => {
		const files = Array.from({ length: 10_000 }, (_, i) => entry(`f${i}`));
		const s = new SelectionService();
		const seen: [number, boolean, boolean][] = [];
		const cleanup = $effect.root(() => {
			$effect(() => void seen.push([s.selectedCount, s.isPathSelected(files[0].path), s.isPathSelected(files[9_999].path)]));
		});
		flushSync();
		s.selectAll(files);
		flushSync();
		expect(seen.at(-1)).toEqual([10_000, true, true]);
		expect([s.anchorPath, s.selectedFile?.path]).toEqual([files[0].path, files[0].path]);
		// Ctrl+click takes one row out and anchors there; Shift+click then makes the range from it.
		s.applyFileSelectionClick(files, files[9_999], true, false);
		flushSync();
		expect(seen.at(-1)).toEqual([9_999, true, false]);
		s.applyFileSelectionClick(files, files[2], false, true);
		flushSync();
		expect(seen.at(-1)).toEqual([9_998, false, true]);
		cleanup();
	});
});
