import { describe, expect, it } from 'vitest';
import { SelectionController, listGeometry, type ClickGesture, type KeyGesture, type SelectionTarget } from './selection-controller';
import { SelectionService } from './selection-service.svelte';
import { entry } from './test-entries';
import type { FileEntry } from '../file-entry';

const [A, B, C, D] = ['A', 'B', 'C', 'D'].map((n) => entry(n));
const PARENT = entry('..', { is_dir: true });
const files = [PARENT, A, B, C, D];

/** A selection over the list with the controller on it, a clock the test moves, and the cells put in edit. */
function setup(selected: FileEntry[] = [], focused: FileEntry | null = selected.at(-1) ?? null) {
	const selection = new SelectionService((path) => files.find((f) => f.path === path));
	let now = 1_000_000;
	const edits: string[] = [];
	const cancels: string[] = [];
	const target: SelectionTarget = {
		displayOrderFiles: files,
		get selectedFile() {
			return selection.selectedFile;
		},
		get selectedCount() {
			return selection.selectedCount;
		},
		isPathSelected: (p) => selection.isPathSelected(p),
		applyFileSelectionClick: (list, e, toggle, range) => selection.applyFileSelectionClick(list, e, toggle, range),
		selectSingle: (e) => selection.selectSingle(e),
		clearSelection: () => selection.clear(),
		startEdit: (path, column) => edits.push(`${path.slice(3)}:${column}`),
		cancelEdit: (path, column) => cancels.push(`${path.slice(3)}:${column}`)
	};
	// The first selected entry is the anchor, as a click on it would have made it.
	if (selected[0]) selection.selectSingle(selected[0]);
	selection.selectedPaths = selected.map((f) => f.path);
	selection.selectedFile = focused;
	const controller = new SelectionController(target, () => now);
	const names = () => selection.selectedPaths.map((p) => p.slice(3));
	const focus = () => selection.selectedFile?.name ?? null;
	return { controller, selection, edits, cancels, names, focus, wait: (ms: number) => (now += ms) };
}

const plain: ClickGesture = { toggle: false, range: false, onRenameTarget: false };

describe('clicks', () => {
	it.each<[string, FileEntry[], FileEntry, Partial<ClickGesture>, string[], string]>([
		['a plain click on an unselected row selects it alone', [A, B], C, {}, ['C'], 'selection'],
		['a plain click off the name narrows a multi-selection', [A, B, C], B, {}, ['B'], 'selection'],
		['a plain click off the name of the only selected row clears it', [B], B, {}, [], 'selection'],
		['a plain click on the name of a selected row keeps a multi-selection', [A, B, C], B, { onRenameTarget: true }, ['A', 'B', 'C'], 'kept'],
		['Ctrl off the name toggles a selected row out', [A, B], A, { toggle: true }, ['B'], 'selection'],
		['Ctrl off the name toggles an unselected row in', [A], C, { toggle: true }, ['A', 'C'], 'selection'],
		['Ctrl on a selected name keeps it', [A, B], A, { toggle: true, onRenameTarget: true }, ['A', 'B'], 'kept'],
		['Shift on a selected name still extends the range', [A, C], C, { range: true, onRenameTarget: true }, ['A', 'B', 'C'], 'selection'],
		['a click on a selected ".." name is a selection click', [PARENT], PARENT, { onRenameTarget: true }, [], 'selection'],
		['a click opening a cell editor of the only selected row keeps it selected', [B], B, { onCellEditor: true }, ['B'], 'selection'],
		['a click opening a cell editor narrows a multi-selection to its row', [A, B, C], B, { onCellEditor: true }, ['B'], 'selection'],
		['Ctrl on a cell editor still toggles its row', [A, B], A, { toggle: true, onCellEditor: true }, ['B'], 'selection']
	])('%s', (_name, selected, clicked, gesture, expected, outcome) => {
		const s = setup(selected, selected[0] ?? null);
		expect(s.controller.click(clicked, { ...plain, ...gesture })).toBe(outcome);
		expect(s.names()).toEqual(expected);
	});

	it.each<[string, number, Partial<ClickGesture>, number, string[]]>([
		['a slow second click on the only selected name renames', 600, {}, 1, ['B:name']],
		['a quick second click does not', 300, {}, 1, []],
		['a click after the window does not', 1100, {}, 1, []],
		['a slow Ctrl click does not', 600, { toggle: true }, 1, []],
		['a slow click in a multi-selection does not', 600, {}, 2, []]
	])('%s', (_name, after, gesture, count, edits) => {
		const s = setup(count === 1 ? [B] : [A, B], B);
		s.controller.click(B, { ...plain, onRenameTarget: true });
		s.wait(after);
		s.controller.click(B, { ...plain, onRenameTarget: true, ...gesture });
		expect(s.edits).toEqual(edits);
	});

	it.each<[string, number, number, string[]]>([
		['two clicks made 600 ms apart rename though a busy page handled them 100 ms apart', 600, 100, ['B:name']],
		['two clicks made 200 ms apart do not though handled 600 ms apart', 200, 600, []]
	])('%s', (_name, made, handled, edits) => {
		const s = setup([B]);
		s.controller.click(B, { ...plain, onRenameTarget: true, at: 5_000 });
		s.wait(handled);
		s.controller.click(B, { ...plain, onRenameTarget: true, at: 5_000 + made });
		expect(s.edits).toEqual(edits);
	});

	it('a double click only records its time, so the next click is not slow', () => {
		const s = setup([B]);
		s.controller.click(B, { ...plain, onRenameTarget: true });
		s.wait(550);
		s.controller.doubleClick(B);
		s.wait(100);
		s.controller.click(B, { ...plain, onRenameTarget: true });
		expect(s.edits).toEqual([]);
	});

	it.each<[string, FileEntry, string[]]>([
		['a double click begun by the slow click that started renaming ends the rename', B, ['B:name']],
		['a double click on another item leaves the rename alone', A, []]
	])('%s', (_name, doubled, cancels) => {
		const s = setup([B]);
		s.controller.click(B, { ...plain, onRenameTarget: true });
		s.wait(600);
		expect(s.controller.click(B, { ...plain, onRenameTarget: true })).toBe('rename');
		s.controller.doubleClick(doubled);
		expect(s.cancels).toEqual(cancels);
	});

	it('a rename started by F2 is not ended by a later double click', () => {
		const s = setup([B]);
		s.controller.beginRename();
		s.controller.doubleClick(B);
		expect(s.cancels).toEqual([]);
	});
});

describe('keys', () => {
	it.each<[string, FileEntry | null, KeyGesture, boolean, string | null]>([
		['Down with nothing focused takes the first entry', null, { key: 'ArrowDown' }, true, '..'],
		['Up with nothing focused takes the last entry', null, { key: 'ArrowUp' }, true, 'D'],
		['Down moves one entry', B, { key: 'ArrowDown' }, true, 'C'],
		['Up stops at the first entry', PARENT, { key: 'ArrowUp' }, true, '..'],
		['Down stops at the last entry', D, { key: 'ArrowDown' }, true, 'D'],
		['Home takes the first entry', C, { key: 'Home' }, true, '..'],
		['End takes the last entry', A, { key: 'End' }, true, 'D'],
		['End with nothing focused takes the last entry', null, { key: 'End' }, true, 'D'],
		['Ctrl leaves the key alone', B, { key: 'ArrowDown', ctrlKey: true }, false, 'B'],
		['Alt leaves the key alone', B, { key: 'ArrowDown', altKey: true }, false, 'B'],
		['a list leaves Right alone', B, { key: 'ArrowRight' }, false, 'B'],
		['other keys are not taken', B, { key: 'PageDown' }, false, 'B']
	])('%s', (_name, focused, key, used, landed) => {
		const s = setup(focused ? [focused] : [], focused);
		expect(s.controller.key(key, listGeometry)).toBe(used);
		expect(s.focus()).toBe(landed);
		if (used) expect(s.names()).toEqual([landed]);
	});

	it.each<[string, KeyGesture[], string[], string]>([
		['Shift+Down twice extends the selection from the anchor', [{ key: 'ArrowDown', shiftKey: true }, { key: 'ArrowDown', shiftKey: true }], ['A', 'B', 'C'], 'C'],
		['Shift+Up after Shift+Down narrows it back', [{ key: 'ArrowDown', shiftKey: true }, { key: 'ArrowDown', shiftKey: true }, { key: 'ArrowUp', shiftKey: true }], ['A', 'B'], 'B'],
		['Shift+Up above the anchor selects upwards', [{ key: 'ArrowUp', shiftKey: true }], ['..', 'A'], '..'],
		['Shift+End selects to the last entry', [{ key: 'End', shiftKey: true }], ['A', 'B', 'C', 'D'], 'D'],
		['a plain arrow after a Shift range selects alone', [{ key: 'ArrowDown', shiftKey: true }, { key: 'ArrowDown' }], ['C'], 'C']
	])('%s', (_name, keys, expected, landed) => {
		const s = setup([A], A);
		for (const key of keys) expect(s.controller.key(key, listGeometry)).toBe(true);
		expect(s.names()).toEqual(expected);
		expect(s.focus()).toBe(landed);
	});

	it('moves with a grid\'s geometry when the view gives one', () => {
		const s = setup([A], A);
		const grid = { step: (at: number, move: string, n: number) => (move === 'below' ? Math.min(n - 1, at + 2) : null) };
		expect(s.controller.key({ key: 'ArrowDown' }, grid)).toBe(true);
		expect(s.focus()).toBe('C');
	});

	it('Escape clears a selection, even one made by Select All, and is left alone with none', () => {
		const s = setup();
		s.selection.selectAll(files);
		expect(s.controller.escape()).toBe(true);
		expect([s.names(), s.focus()]).toEqual([[], null]);
		expect(s.controller.escape()).toBe(false);
	});

	it.each<[string, FileEntry[], FileEntry | null, string[]]>([
		['F2 renames the focused selected entry', [A, B], B, ['B:name']],
		['F2 renames the first selected entry without focus', [C], null, ['C:name']],
		['F2 leaves ".." alone', [PARENT], PARENT, []],
		['F2 does nothing without a selection', [], null, []]
	])('%s', (_name, selected, focused, edits) => {
		const s = setup(selected, focused);
		s.controller.beginRename();
		expect(s.edits).toEqual(edits);
	});
});

describe('the focused entry', () => {
	it('is kept as a path and read from the listing as it is now', () => {
		const listing = [entry('a.txt', { size: 1 })];
		const selection = new SelectionService((path) => listing.find((f) => f.path === path));
		selection.selectSingle(listing[0]);
		listing[0] = entry('a.txt', { size: 99 });
		expect([selection.focusedPath, selection.selectedFile?.size]).toEqual(['/t/a.txt', 99]);
	});
});
