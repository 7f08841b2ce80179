// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { SelectionService } from './selection-service.svelte';
import { entry } from './test-entries';

const [A, B, C, D, E] = ['A', 'B', 'C', 'D', 'E'].map((n) => entry(n));
const list = [A, B, C, D, E];
const names = (s: SelectionService) => s.selectedPaths.map((p) => p.slice(3));

describe('selection clicks', () => {
	it('shift-click extends from a fixed anchor', () => {
		const s = new SelectionService();
		s.applyFileSelectionClick(list, A, false, false);
		s.applyFileSelectionClick(list, D, false, true);
		expect([names(s), s.selectedFile?.name, s.anchorPath]).toEqual([['A', 'B', 'C', 'D'], 'D', A.path]);
		s.applyFileSelectionClick(list, B, false, true);
		expect(names(s)).toEqual(['A', 'B']);
	});

	it('ctrl-shift-click adds the range to the selection', () => {
		const s = new SelectionService();
		s.applyFileSelectionClick(list, E, false, false);
		s.applyFileSelectionClick(list, A, true, false);
		s.applyFileSelectionClick(list, C, true, true);
		expect(names(s)).toEqual(['E', 'A', 'B', 'C']);
	});

	it('shift-click with the anchor filtered out selects only the clicked entry', () => {
		const s = new SelectionService();
		s.selectSingle(entry('hidden'));
		s.applyFileSelectionClick(list, C, false, true);
		expect(names(s)).toEqual(['C']);
	});

	it('a plain click on the only selected entry deselects it; on one of several selects it alone', () => {
		const s = new SelectionService();
		s.applyFileSelectionClick(list, B, false, false);
		s.applyFileSelectionClick(list, B, false, false);
		expect(s.selectedCount).toBe(0);
		s.selectedPaths = [A.path, B.path];
		s.applyFileSelectionClick(list, B, false, false);
		expect(names(s)).toEqual(['B']);
	});

	it('ctrl-click on the focused selected entry leaves no focus', () => {
		const s = new SelectionService();
		s.applyFileSelectionClick(list, B, false, false);
		s.applyFileSelectionClick(list, B, true, false);
		expect([s.selectedCount, s.selectedFile, s.anchorPath]).toEqual([0, null, null]);
	});
});

describe('selection writes', () => {
	it('trims, drops empties and repeats', () => {
		const s = new SelectionService();
		s.selectedPaths = ['  /t/A ', '/t/A', ''];
		expect(s.selectedPaths).toEqual(['/t/A']);
		expect(s.isPathSelected('')).toBe(false);
	});

	it('select all skips the parent entry and does nothing with only the parent', () => {
		const s = new SelectionService();
		const parent = entry('..', { is_dir: true });
		s.selectAll([parent]);
		expect(s.selectedCount).toBe(0);
		s.selectAll([parent, A, B]);
		expect([names(s), s.anchorPath, s.selectedFile?.name]).toEqual([['A', 'B'], A.path, 'A']);
	});

	it('a rename keeps the entry selected under its new path and moves the anchor', () => {
		const s = new SelectionService();
		s.selectSingle(A);
		s.replaceSelectedPath(A.path, '/t/A2');
		expect([s.selectedPaths, s.anchorPath]).toEqual([['/t/A2'], '/t/A2']);
	});

	it('removing the anchor moves it to the first remaining path', () => {
		const s = new SelectionService();
		s.applyFileSelectionClick(list, A, false, false);
		s.applyFileSelectionClick(list, C, true, false);
		s.removeSelectedPath(C.path);
		expect(s.anchorPath).toBe(A.path);
		s.invertSelection(list);
		expect(names(s)).toEqual(['B', 'C', 'D', 'E']);
	});
});
