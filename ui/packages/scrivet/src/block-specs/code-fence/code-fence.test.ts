import { describe, expect, it } from 'vitest';
import { hasFencedLanguagePreview, loadLanguageSupport, resolveLanguageDescription } from './code-languages';
import { nearestColumnOffset } from '../../editor/visual-column';

describe('fence languages', () => {
	it.each([
		['PY', 'python'],
		[' py ', 'python'],
		['sh', 'shell'],
		['ZSH', 'shell'],
		['rb', 'ruby'],
		['js', 'javascript'],
		['ts', 'typescript'],
		['tsx', 'tsx'],
		['yml', 'yaml'],
		['md', 'markdown'],
		['Rust', 'rust'],
		['txt', 'plaintext'],
		['text', 'plaintext'],
		['cobol-ish', 'plaintext'],
		['', 'plaintext']
	])('%j edits as %s', (language, name) => {
		expect(resolveLanguageDescription(language).name).toBe(name);
	});

	it('loads a grammar for a known language and none for an unknown one', async () => {
		const shell = await loadLanguageSupport('sh');
		expect(Array.isArray(shell) && shell.length === 0).toBe(false);
		expect(await loadLanguageSupport('unknown-language')).toEqual([]);
	});

	it.each([
		['mermaid', true],
		['Mermaid ', true],
		['mermaidx', false],
		['', false]
	])('%j has a preview: %s', (language, has) => {
		expect(hasFencedLanguagePreview(language)).toBe(has);
	});
});

describe('nearestColumnOffset', () => {
	// Characters 10 pixels wide from x = 100; offset 13 has no coordinate.
	const left = (pos: number) => (pos === 13 ? null : 100 + (pos - 10) * 10);
	it.each([
		[0, 10],
		[100, 10],
		[124, 12],
		[125, 12], // between 12 and 13 (unknown) the known one wins
		[135, 14],
		[145, 14], // equal distance to 14 and 15: the first
		[500, 15]
	])('x %i lands on offset %i', (x, offset) => {
		expect(nearestColumnOffset(10, 15, x, left)).toBe(offset);
	});
});
