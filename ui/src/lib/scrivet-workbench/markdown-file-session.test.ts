import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('$lib/shared/file-content', () => ({ readMarkdownFile: vi.fn(), autosaveMarkdownFile: vi.fn() }));
const { MarkdownFileSession } = await import('./markdown-file-session.svelte');

function io(answers: ({ status: 'saved'; revision: string } | { status: 'conflict'; actual_revision: string } | { status: 'missing' })[]) {
	const saves: [string, string, string][] = [];
	return {
		saves,
		read: async () => ({ content: 'old\n', revision: 'r0' }),
		save: async (p: string, c: string, r: string) => {
			saves.push([p, c, r]);
			return answers.shift() ?? { status: 'saved' as const, revision: `r${saves.length}` };
		}
	};
}

describe('markdown file session', () => {
	afterEach(() => vi.useRealTimers());

	it('saves over the last revision 500 ms after the last change, an emptied document as ""', async () => {
		vi.useFakeTimers();
		const f = io([]);
		const s = new MarkdownFileSession(f);
		await s.open('/n.md');
		s.changed('a\n');
		await vi.advanceTimersByTimeAsync(400);
		s.changed(' ');
		await vi.advanceTimersByTimeAsync(400);
		expect(f.saves).toEqual([]);
		await vi.advanceTimersByTimeAsync(100);
		expect(f.saves).toEqual([['/n.md', '', 'r0']]);
		expect(await s.save('b\n')).toBe(true);
		expect(f.saves[1]).toEqual(['/n.md', 'b\n', 'r1']);
	});

	it.each([
		[{ status: 'conflict' as const, actual_revision: 'x' }, 'was changed on disk'],
		[{ status: 'missing' as const }, 'no longer exists']
	])('a refused save (%o) shows why and overwrites nothing later', async (answer, message) => {
		const f = io([answer]);
		const s = new MarkdownFileSession(f);
		await s.open('/n.md');
		expect(await s.save('mine\n')).toBe(false);
		expect(s.error).toContain(message);
		// The next try still names the revision read, so the core refuses it again instead of overwriting.
		await s.save('mine\n');
		expect(f.saves.map((x) => x[2])).toEqual(['r0', 'r0']);
	});
});
