import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileFacts } from '$lib/plugins/types';
import {
	MARKDOWN_CHANGED_OUTSIDE,
	MARKDOWN_MISSING,
	MarkdownDocumentRegistry,
	type MarkdownDocumentHost
} from './markdown-document.svelte';

/** Files on a fake disk with revisions, answering the two Markdown commands as the core does. */
function fakeDisk(files: Record<string, string>) {
	const disk = new Map(Object.entries(files));
	const revisions = new Map([...disk.keys()].map((p) => [p, 1]));
	const calls: { name: string; args: Record<string, unknown> }[] = [];
	const emitted: [string, unknown][] = [];
	let gate: Promise<void> | null = null;
	const host: MarkdownDocumentHost = {
		async invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
			calls.push({ name, args });
			const path = args.path as string;
			if (name === 'read_markdown_file_cmd') {
				if (!disk.has(path)) throw new Error(`Failed to read file '${path}': No such file or directory`);
				return { content: disk.get(path), revision: `rev${revisions.get(path)}` } as T;
			}
			if (name === 'autosave_markdown_file_cmd') {
				if (gate) await gate;
				if (!disk.has(path) && !args.force) return { status: 'missing' } as T;
				if (!args.force && args.expectedRevision !== `rev${revisions.get(path)}`) return { status: 'conflict' } as T;
				disk.set(path, args.content as string);
				revisions.set(path, (revisions.get(path) ?? 0) + 1);
				return { status: 'saved', revision: `rev${revisions.get(path)}` } as T;
			}
			return undefined as T;
		},
		emit: (id, payload) => emitted.push([id, payload])
	};
	return {
		disk,
		calls,
		emitted,
		host,
		moveOutside(from: string, to: string) {
			disk.set(to, disk.get(from)!);
			revisions.set(to, revisions.get(from)!);
			disk.delete(from);
		},
		writeOutside(path: string, text: string) {
			disk.set(path, text);
			revisions.set(path, (revisions.get(path) ?? 0) + 1);
		},
		hold() {
			let release!: () => void;
			gate = new Promise<void>((r) => (release = r));
			return () => {
				gate = null;
				release();
			};
		},
		writes: () => calls.filter((c) => c.name === 'autosave_markdown_file_cmd').map((c) => c.args.content)
	};
}

const file = (path: string, size = 10): FileFacts => ({ name: path.split('/').pop()!, path, is_dir: false, is_file: true, size });

async function opened(files: Record<string, string>, path = '/notes/a.md') {
	const disk = fakeDisk(files);
	const registry = new MarkdownDocumentRegistry(disk.host);
	const doc = registry.getStore(file(path));
	await vi.waitFor(() => expect(doc.loading).toBe(false));
	return { disk, registry, doc };
}

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
afterEach(() => vi.useRealTimers());

describe('MarkdownDocumentController', () => {
	it('reads CR LF as LF, stays clean, and writes CR LF back', async () => {
		const { disk, doc } = await opened({ '/notes/a.md': '# Title\r\n\r\nBody\r\n' });
		expect(doc.content).toBe('# Title\n\nBody\n');
		expect(doc.isDirty).toBe(false);
		doc.setContent('# Title\n\nBody changed\n');
		await vi.advanceTimersByTimeAsync(500);
		expect(disk.disk.get('/notes/a.md')).toBe('# Title\r\n\r\nBody changed\r\n');
		expect(doc.isDirty).toBe(false);
		expect(disk.emitted).toEqual([['core.file.saved', { path: '/notes/a.md' }]]);
	});

	it.each([
		['with its line end', 'Body\n', ' \n', ''],
		['without one', 'Body', ' ', ''],
		['read with CR LF', 'Body\r\n', ' \n', ''],
		['empty lines only', 'Body\n', ' \n\n \n', ''],
		['a space kept beside text', 'Body\n', ' \nx\n', ' \nx\n']
	])('writes an emptied note as an empty file (%s)', async (_name, read, edited, written) => {
		const { disk, doc } = await opened({ '/notes/a.md': read });
		doc.setContent(edited);
		await vi.advanceTimersByTimeAsync(500);
		expect(disk.disk.get('/notes/a.md')).toBe(written);
	});

	it.each([
		['mixed', 'one\r\ntwo\nthree', 'one\r\ntwo\nthree!', 'ONE\r\ntwo\nthree!'],
		['lone CR', 'one\rtwo\rthree', 'one\rtwo\rthree!', 'ONE\rtwo\rthree!']
	])('keeps %s line ends on the lines not edited, write after write', async (_name, read, first, second) => {
		const { disk, doc } = await opened({ '/notes/a.md': read });
		doc.setContent('one\ntwo\nthree!');
		await vi.advanceTimersByTimeAsync(500);
		expect(disk.disk.get('/notes/a.md')).toBe(first);
		doc.setContent('ONE\ntwo\nthree!');
		await vi.advanceTimersByTimeAsync(500);
		expect(disk.disk.get('/notes/a.md')).toBe(second);
	});

	it('leaves typing during a write dirty and writes it exactly once more', async () => {
		const { disk, doc } = await opened({ '/notes/a.md': 'a' });
		const release = disk.hold();
		doc.setContent('ab');
		await vi.advanceTimersByTimeAsync(500);
		doc.setContent('abc');
		expect(doc.isDirty).toBe(true);
		release();
		await vi.advanceTimersByTimeAsync(2000);
		expect(disk.writes()).toEqual(['ab', 'abc']);
		expect(doc.isDirty).toBe(false);
	});

	it('takes its own save reported by the folder watch for no change', async () => {
		const { disk, registry, doc } = await opened({ '/notes/a.md': 'a' });
		doc.setContent('b');
		await vi.advanceTimersByTimeAsync(500);
		await registry.checkDirectory('/notes');
		expect(doc.autosavePauseReason).toBeNull();
		expect(doc.content).toBe('b');
		expect(disk.writes()).toEqual(['b']);
	});

	it.each([
		{ name: 'clean: adopts the new text silently', dirty: false, reason: null, content: 'outside', message: null },
		{ name: 'dirty: pauses with a conflict', dirty: true, reason: 'conflict', content: 'mine', message: MARKDOWN_CHANGED_OUTSIDE }
	])('an outside change while $name', async ({ dirty, reason, content, message }) => {
		const { disk, registry, doc } = await opened({ '/notes/a.md': 'a' });
		if (dirty) doc.setContent('mine');
		disk.writeOutside('/notes/a.md', 'outside');
		await registry.checkDirectory('/notes');
		expect(doc.autosavePauseReason).toBe(reason);
		expect(doc.saveError).toBe(message);
		expect(doc.content).toBe(content);
		await vi.advanceTimersByTimeAsync(1000);
		expect(disk.disk.get('/notes/a.md')).toBe('outside');
		if (dirty) {
			expect(registry.blockedDocuments()).toEqual([
				{ kind: 'markdown', path: '/notes/a.md', label: 'a.md', reason: 'conflict', message: MARKDOWN_CHANGED_OUTSIDE }
			]);
			expect(await doc.overwriteConflict()).toBe(true);
			expect(disk.disk.get('/notes/a.md')).toBe('mine');
			expect(doc.autosavePauseReason).toBeNull();
		}
	});

	// Between another program's rename and the window hearing it, the old name holds nothing.
	it.each([
		{ name: 'the autosave wrote under the old name', gap: 'autosave' },
		{ name: 'the folder watch checked the old name', gap: 'check' },
		{ name: 'a write was in flight', gap: 'in-flight' },
		{ name: 'the file was changed outside before', gap: 'changed' }
	] as const)('a note renamed by another program while $name', async ({ gap }) => {
		const { disk, registry, doc } = await opened({ '/notes/a.md': 'a' });
		doc.setContent('typed');
		if (gap === 'changed') disk.writeOutside('/notes/a.md', 'outside');
		if (gap === 'in-flight') {
			const release = disk.hold();
			await vi.advanceTimersByTimeAsync(500);
			disk.moveOutside('/notes/a.md', '/notes/b.md');
			registry.relocate('/notes/a.md', '/notes/b.md');
			release();
		} else {
			disk.moveOutside('/notes/a.md', '/notes/b.md');
			if (gap === 'check') await registry.checkDirectory('/notes');
			else await vi.advanceTimersByTimeAsync(500);
			expect(doc.autosavePauseReason).not.toBeNull();
			registry.relocate('/notes/a.md', '/notes/b.md');
		}
		await vi.advanceTimersByTimeAsync(0);
		await vi.waitFor(() => expect(doc.saving).toBe(false));
		expect(disk.disk.has('/notes/a.md')).toBe(false);
		if (gap === 'changed') {
			expect(disk.disk.get('/notes/b.md')).toBe('outside');
			expect(doc.autosavePauseReason).toBe('conflict');
		} else {
			expect(disk.disk.get('/notes/b.md')).toBe('typed');
			expect(doc.autosavePauseReason).toBeNull();
			expect(doc.isDirty).toBe(false);
		}
	});

	it.each([
		{ name: 'a clean note lets its tab and Layout go', dirty: false, finalized: true },
		{ name: 'a note with unsaved words keeps them', dirty: true, finalized: false }
	])('its file deleted outside, $name', async ({ dirty, finalized }) => {
		const { disk, registry, doc } = await opened({ '/notes/a.md': 'a' });
		if (dirty) doc.setContent('mine');
		disk.disk.delete('/notes/a.md');
		await registry.checkDirectory('/notes');
		expect(doc.autosavePauseReason).toBe('missing');
		expect(await doc.finalize()).toBe(finalized);
		expect(doc.content).toBe(dirty ? 'mine' : 'a');
		expect(disk.writes()).toEqual([]);
	});

	it('reports a deleted file as missing, and Recreate writes it again', async () => {
		const { disk, registry, doc } = await opened({ '/notes/a.md': 'a' });
		disk.disk.delete('/notes/a.md');
		await registry.checkDirectory('/notes');
		expect(doc.autosavePauseReason).toBe('missing');
		expect(doc.saveError).toBe(MARKDOWN_MISSING);
		expect(await doc.recreateMissingFile()).toBe(true);
		expect(disk.disk.get('/notes/a.md')).toBe('a');
	});

	it('keeps every edit when a save fails, and discard clears the banner only', async () => {
		const { disk, doc } = await opened({ '/notes/a.md': 'a' });
		disk.writeOutside('/notes/a.md', 'theirs');
		doc.setContent('mine');
		expect(await doc.save()).toBe(false);
		expect(doc.content).toBe('mine');
		doc.discardPending();
		expect(doc.saveError).toBeNull();
		expect(doc.content).toBe('mine');
	});

	it('shows a file above 1 MiB without reading it', async () => {
		const disk = fakeDisk({ '/notes/big.md': 'x' });
		const registry = new MarkdownDocumentRegistry(disk.host);
		const doc = registry.getStore(file('/notes/big.md', 1_048_577));
		expect(doc.loading).toBe(false);
		expect(doc.isTooLarge).toBe(true);
		expect(disk.calls.filter((c) => c.name === 'read_markdown_file_cmd')).toEqual([]);
	});

	it('a failed read shows its message', async () => {
		const { doc } = await opened({}, '/notes/none.md');
		expect(doc.loadError).toContain('No such file or directory');
	});
});

describe('MarkdownDocumentRegistry', () => {
	it('moves documents under a renamed folder and keeps one watch per folder', async () => {
		const disk = fakeDisk({ '/w/d/a.md': 'a', '/w/d/b.md': 'b', '/w/other.md': 'o' });
		const registry = new MarkdownDocumentRegistry(disk.host);
		const a = registry.getStore(file('/w/d/a.md'));
		registry.getStore(file('/w/d/b.md'));
		registry.getStore(file('/w/other.md'));
		const watchCalls = () => disk.calls.filter((c) => c.name.endsWith('watch_directory_cmd')).map((c) => `${c.name}:${c.args.path}`);
		expect(watchCalls()).toEqual(['watch_directory_cmd:/w/d', 'watch_directory_cmd:/w']);

		registry.relocate('/w/d', '/w/e');
		expect(registry.peek('/w/e/a.md')).toBe(a);
		expect(a.filePath).toBe('/w/e/a.md');
		expect(a.label).toBe('a.md');
		expect(registry.peek('/w/d/a.md')).toBeUndefined();
		expect(registry.peek('/w/other.md')).toBeDefined();
		expect(registry.watchedFolders()).toEqual(new Map([['/w', 1], ['/w/e', 2]]));
		expect(watchCalls().slice(2)).toEqual(['watch_directory_cmd:/w/e', 'unwatch_directory_cmd:/w/d']);

		registry.relocate('/w/other.md', '/w/renamed.md');
		expect(registry.peek('/w/renamed.md')?.label).toBe('renamed.md');
	});

	it('finalizes, retries and discards across its documents', async () => {
		const disk = fakeDisk({ '/n/a.md': 'a', '/n/b.md': 'b' });
		const registry = new MarkdownDocumentRegistry(disk.host);
		const a = registry.getStore(file('/n/a.md'));
		const b = registry.getStore(file('/n/b.md'));
		await vi.waitFor(() => expect(a.loading || b.loading).toBe(false));
		a.setContent('a2');
		disk.writeOutside('/n/b.md', 'theirs');
		b.setContent('b2');
		expect(await registry.finalizeAll()).toBe(false);
		expect(disk.disk.get('/n/a.md')).toBe('a2');
		expect(registry.blockedDocuments().map((d) => d.path)).toEqual(['/n/b.md']);
		expect(await registry.retryAll()).toBe(false);
		registry.discardAllPending();
		expect(registry.blockedDocuments()).toEqual([]);
		expect(await registry.finalizeAll()).toBe(true);
	});
});
