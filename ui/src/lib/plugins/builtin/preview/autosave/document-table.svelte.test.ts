import { flushSync } from 'svelte';
import { expect, it } from 'vitest';
import { FileNoteDocumentRegistry } from '../file-note/file-note-document.svelte';
import { MarkdownDocumentRegistry } from '../markdown/markdown-document.svelte';

const host = {
	invoke: async <T,>(name: string) => (name === 'read_markdown_file_cmd' ? { content: 'x', revision: '1', exists: true } : { content: 'x', revision: '1' }) as T,
	emit: () => {}
};
const file = { name: 'a.md', path: '/ws/a.md', is_file: true, is_dir: false, size: 1 };

type Doc = { isDirty: boolean; setContent(text: string): void };
const registries: [string, () => { open(): Doc; peek(path: string): Doc | undefined; relocate(a: string, b: string): void }][] = [
	[
		'markdown',
		() => {
			const r = new MarkdownDocumentRegistry(host);
			return { open: () => r.getStore(file), peek: (p) => r.peek(p), relocate: (a, b) => r.relocate(a, b) };
		}
	],
	[
		'file note',
		() => {
			const r = new FileNoteDocumentRegistry(host);
			return { open: () => r.getStore(file, '/ws'), peek: (p) => r.peek(p, '/ws'), relocate: (a, b) => r.relocate(a, b) };
		}
	]
];

it.each(registries)('a %s reader that looked before the document was opened sees it, its edits and its new path', async (_, make) => {
	const registry = make();
	let seen: string[] = [];
	const stop = $effect.root(() => {
		$effect(() => {
			seen = ['/ws/a.md', '/ws/b.md'].map((p) => String(registry.peek(p)?.isDirty ?? 'none'));
		});
	});
	flushSync();
	expect(seen).toEqual(['none', 'none']);
	const doc = registry.open();
	await Promise.resolve();
	flushSync();
	expect(seen).toEqual(['false', 'none']);
	doc.setContent('typed');
	flushSync();
	expect(seen).toEqual(['true', 'none']);
	registry.relocate('/ws/a.md', '/ws/b.md');
	flushSync();
	expect(seen).toEqual(['none', 'true']);
	stop();
});
