// The File panel's file: a selection naming a file by the path a rename of the last moments gave it, before the rows show it.
import { describe, expect, it, vi } from 'vitest';
import { selectedThroughRenames } from './renamed-selection';
import { noteSubjectRenamed, SUBJECT_RENAME_MS } from '$lib/core/subject-key';
import type { FileEntry } from '$lib/explorer/file-entry';

const row = (path: string) => ({ path, name: path.split('/').pop()!, is_file: true, is_dir: false, size: 11 }) as unknown as FileEntry;

describe('the selected files', () => {
	it.each([
		['a selected row', ['/d/a.txt', '/d/b.txt'], ['/d/b.txt'], false, [['/d/b.txt', 'b.txt']]],
		['a row renamed moments ago, selected under its new name before the rows show it', ['/d/a.txt', '/d/b.txt'], ['/d/moved.txt'], true, [['/d/moved.txt', 'moved.txt']]],
		['the new name once the rows show it', ['/d/moved.txt', '/d/b.txt'], ['/d/moved.txt'], true, [['/d/moved.txt', 'moved.txt']]],
		['a path no row has and no rename gave', ['/d/a.txt'], ['/d/gone.txt'], false, []]
	])('%s', (_what, rows, selected, renamed, want) => {
		vi.useFakeTimers();
		try {
			vi.setSystemTime(Date.now() + 10 * SUBJECT_RENAME_MS);
			if (renamed) noteSubjectRenamed('/d/a.txt', '/d/moved.txt');
			const files = rows.map(row);
			const found = files.filter((f) => selected.includes(f.path));
			expect(selectedThroughRenames(files, selected, found).map((f) => [f.path, f.name])).toEqual(want);
		} finally {
			vi.useRealTimers();
		}
	});
});
