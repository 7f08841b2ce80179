import { describe, expect, it, vi } from 'vitest';

const files = new Map<string, string>();
vi.mock('$lib/shared/file-content', () => ({
	readTextFile: async (p: string) => {
		const t = files.get(p);
		if (t === undefined) throw new Error(`Failed to read ${p}: No such file or directory (os error 2)`);
		return t;
	},
	writeTextFile: async (p: string, c: string) => void files.set(p, c)
}));

const { ScrivetWorkbenchState } = await import('./scrivet-workbench.svelte');

describe('scrivet workbench', () => {
	it('keeps CR LF outside an edit, rewrites one block and writes back', async () => {
		files.set('/n.md', '# T\r\n\r\nsome text\r\n* star\r\n');
		const s = new ScrivetWorkbenchState();
		s.path = '/n.md';
		await s.open();
		const ids = s.rows.map((r) => r.id);
		s.editorChanged(s.editorText.replace('some', 'some more'));
		expect(s.rows.map((r) => r.id)).toEqual(ids);
		const star = s.rows.find((r) => r.type === 'listItem')!;
		s.rewrite(star.id);
		await s.writeBack();
		expect(files.get('/n.md')).toBe('# T\r\n\r\nsome more text\r\n- star\r\n');
	});

	it('shows the core message when Open fails', async () => {
		const s = new ScrivetWorkbenchState();
		s.path = '/missing.md';
		await s.open();
		expect(s.error).toContain('No such file or directory');
	});
});
