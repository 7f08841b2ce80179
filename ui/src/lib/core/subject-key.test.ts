import { afterEach, describe, expect, it, vi } from 'vitest';
import { SUBJECT_RENAME_MS, SubjectKey, noteSubjectRenamed } from './subject-key';

afterEach(() => vi.useRealTimers());

describe('the key of a surface showing one file', () => {
	it.each([
		['the file renamed', '/1/a.md', '/1/b.md', ['/1/a.md', '/1/b.md'], 0, true],
		['its folder renamed', '/2/d/a.md', '/2/e/a.md', ['/2/d', '/2/e'], 0, true],
		['another file shown', '/3/a.md', '/3/c.md', ['/3/a.md', '/3/b.md'], 0, false],
		['a file beside it renamed', '/4/a.md', '/4/b.md', ['/4/x.md', '/4/b.md'], 0, false],
		['the file renamed long before it is shown at the new name', '/5/a.md', '/5/b.md', ['/5/a.md', '/5/b.md'], SUBJECT_RENAME_MS + 1, false]
	] as const)('%s: kept %s', (_, from, to, [a, b], later, kept) => {
		vi.useFakeTimers();
		const key = new SubjectKey();
		const first = key.of(from);
		noteSubjectRenamed(a, b);
		vi.advanceTimersByTime(later);
		expect(key.of(to) === first).toBe(kept);
	});

	it('a file made at a renamed one’s old name, shown after the rename, and then the renamed one: another file', () => {
		vi.useFakeTimers();
		noteSubjectRenamed('/6/a.csv', '/6/old-a.csv');
		vi.advanceTimersByTime(100);
		const key = new SubjectKey();
		const newFile = key.of('/6/a.csv');
		vi.advanceTimersByTime(100);
		expect(key.of('/6/old-a.csv')).not.toBe(newFile);
	});
});
