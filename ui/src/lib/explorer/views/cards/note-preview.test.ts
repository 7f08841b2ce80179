// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { loadNoteText, NoteLoader, type NoteSource } from './note-preview';

const source = (over: Partial<NoteSource> = {}): NoteSource => ({
	inWorkspace: true,
	isWorkspaceMarkdown: (p) => p.endsWith('.md'),
	hasFileNote: () => true,
	readText: async () => '# Title',
	readNote: async () => 'a note',
	...over
});
const file = (name: string, size = 10) => ({ path: `/w/${name}`, name, is_dir: false, is_file: true, size });

describe('note previews', () => {
	it('reads markdown files, else the file note, and nothing outside a workspace', async () => {
		expect(await loadNoteText(file('a.md'), source())).toBe('# Title');
		expect(await loadNoteText(file('a.jpg'), source())).toBe('a note');
		expect(await loadNoteText(file('a.jpg'), source({ hasFileNote: () => false }))).toBe('');
		expect(await loadNoteText(file('a.md'), source({ inWorkspace: false }))).toBe('');
		expect(await loadNoteText(file('..'), source())).toBe('');
	});

	it('refuses a markdown file of 1,048,577 bytes and reads a failure as empty', async () => {
		const readText = vi.fn(async () => 'x');
		expect(await loadNoteText(file('big.md', 1_048_577), source({ readText }))).toBe('');
		expect(readText).not.toHaveBeenCalled();
		expect(await loadNoteText(file('a.md', 10), source({ readText: async () => 'é'.repeat(524_289) }))).toBe('');
		expect(await loadNoteText(file('a.md'), source({ readText: () => Promise.reject(new Error('gone')) }))).toBe('');
	});

	it('drops the result of a superseded load', async () => {
		let release!: (text: string) => void;
		const slow = source({ readText: () => new Promise((r) => (release = r)) });
		const loader = new NoteLoader();
		const seen: string[] = [];
		const first = loader.load(file('a.md'), slow, (t) => seen.push(t));
		await loader.load(file('b.jpg'), source(), (t) => seen.push(t));
		release('old');
		await first;
		expect(seen).toEqual(['a note']);
	});
});
