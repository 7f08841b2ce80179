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

describe('the block menu of a fence', () => {
	it('offers its turn-into commands at the document root only, and they convert the fence', async () => {
		const { MarkdownEditor } = await import('../../editor/markdown-editor.svelte');
		const { getCommandsForSurface } = await import('../../editor/commands');
		const { codeFenceCommands } = await import('./commands');
		const e = new MarkdownEditor();
		e.setSource('```js\nx = 1\n```\n\n> [!note] Box\n> ```py\n> y\n> ```\n');
		const root = e.document.blocks[0];
		const nested = e.document.blocks[1].children!.find((b) => b.type === 'codeFence')!;
		const ctx = (b: typeof root) => ({ editor: e, blockId: b.id, blockType: b.type, blockSynthetic: false, canMoveUp: false, canMoveDown: false, isNested: b !== root });
		const enabled = (b: typeof root) => getCommandsForSurface('blockMenu', ctx(b), [codeFenceCommands]).filter((c) => c.group === 'turnInto' && c.isEnabled(ctx(b))).map((c) => c.id);
		expect(enabled(root)).toEqual(['Paragraph', 'Heading2', 'Blockquote', 'Callout', 'Toggle', 'BulletList', 'NumberedList'].map((w) => `turnInto${w}FromCodeFence`));
		expect(enabled(nested)).toEqual([]);
		codeFenceCommands[1].run(ctx(root));
		expect(e.source.startsWith('## x = 1\n')).toBe(true);
	});
});
