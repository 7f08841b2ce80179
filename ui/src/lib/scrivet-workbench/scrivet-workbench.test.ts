import { describe, expect, it, vi } from 'vitest';

const files = new Map<string, string>();
vi.mock('$lib/shared/file-content', () => ({
	readMarkdownFile: async (p: string) => {
		const t = files.get(p);
		if (t === undefined) throw new Error(`Failed to read ${p}: No such file or directory (os error 2)`);
		return { content: t, revision: `r${t.length}` };
	},
	autosaveMarkdownFile: async (p: string, c: string) => {
		files.set(p, c);
		return { status: 'saved', revision: `r${c.length}` };
	}
}));

const { ScrivetWorkbenchState } = await import('./scrivet-workbench.svelte');

describe('scrivet workbench', () => {
	it('reads the block editor’s changes into its own rows only when they are shown or saved', async () => {
		files.set('/b.md', 'one\n');
		const s = new ScrivetWorkbenchState();
		s.path = '/b.md';
		await s.open();
		const read = vi.spyOn(s.editor, 'setSource');
		s.blocksChanged('one t\n');
		s.blocksChanged('one tw\n');
		expect(s.editorText).toBe('one tw\n');
		expect(read).not.toHaveBeenCalled();
		s.view = 'rows';
		expect(read).toHaveBeenCalledOnce();
		expect(s.rows.map((r) => r.text)).toEqual(['one tw']);
		s.view = 'blocks';
		s.blocksChanged('one two\n');
		await s.writeBack();
		expect(files.get('/b.md')).toBe('one two\n');
	});

	it('keeps CR LF outside an edit, rewrites one block and writes back', async () => {
		files.set('/n.md', '# T\r\n\r\nsome text\r\n\r\n## S ##\r\n');
		const s = new ScrivetWorkbenchState();
		s.path = '/n.md';
		await s.open();
		const ids = s.rows.map((r) => r.id);
		s.editorChanged(s.editorText.replace('some', 'some more'));
		expect(s.rows.map((r) => r.id)).toEqual(ids);
		const sub = s.rows.filter((r) => r.type === 'heading')[1];
		s.rewrite(sub.id);
		await s.writeBack();
		expect(files.get('/n.md')).toBe('# T\r\n\r\nsome more text\r\n\r\n## S\r\n');
	});

	it('edits rows with the keyboard, undoes, and writes back only the edited blocks', async () => {
		const note = 'intro\r\n\r\n# Goals\r\n\r\n- one\r\n- two\r\n\r\n> quoted\r\n';
		files.set('/e.md', note);
		const s = new ScrivetWorkbenchState();
		s.path = '/e.md';
		await s.open();
		const key = (k: string, shiftKey = false, ctrlKey = false) => ({ key: k, shiftKey, ctrlKey, metaKey: false, altKey: false });
		const row = (text: string) => s.rows.find((r) => r.text === text)!;
		const intro = row('intro').id;
		s.focusRow(intro);
		expect(s.keyRow(intro, key('Enter'), 'intro', 5, 5)).toBe(true);
		const fresh = s.editor.documentSelection!.blockId;
		s.focusRow(fresh);
		s.inputRow(fresh, '#', 1);
		s.inputRow(fresh, '##', 2);
		expect(s.keyRow(fresh, key(' '), '##', 2, 2)).toBe(true);
		const heading = s.editor.documentSelection!.blockId;
		s.focusRow(heading);
		for (const t of ['P', 'Pl', 'Pla', 'Plan']) s.inputRow(heading, t, t.length);
		expect(s.rows.find((r) => r.text === 'Plan')?.type).toBe('heading');
		const two = row('two').id;
		s.focusRow(two);
		expect(s.keyRow(two, key('Tab'), 'two', 0, 0)).toBe(true);
		expect(s.rows.find((r) => r.text === 'two')?.depth).toBe(2);
		expect(s.keyRow(two, key('z', false, true), 'two', 0, 0)).toBe(true);
		expect(s.rows.find((r) => r.text === 'two')?.depth).toBe(1);
		expect(s.turnInto(row('quoted').id, 'callout')).toBe(true);
		const before = s.source;
		s.keyRow(row('intro').id, key('Tab'), 'intro', 0, 0);
		expect(s.editor.error).toBe('Cannot nest.');
		expect(s.source).toBe(before);
		await s.writeBack();
		expect(files.get('/e.md')).toBe('intro\r\n\r\n## Plan\r\n\r\n# Goals\r\n\r\n- one\r\n- two\r\n\r\n> [!note] quoted\r\n');
	});

	it('shows the core message when Open fails', async () => {
		const s = new ScrivetWorkbenchState();
		s.path = '/missing.md';
		await s.open();
		expect(s.error).toContain('No such file or directory');
	});
});
