import { describe, expect, it, vi } from 'vitest';
import { TextFileDocument, type TextFileHost } from './text-file-document.svelte';
import { formatPreviewSize, tooLargeLine } from './text-file-format';
import { NfoDocumentController } from '../nfo/nfo-document.svelte';
import { RENAME_HEARD_WITHIN_MS } from '$lib/preview/save-across-rename';

const R1 = 'a'.repeat(64);
const R2 = 'b'.repeat(64);

function fakeHost(text: string, overrides: Partial<TextFileHost> = {}) {
	const host = {
		read: vi.fn(async () => ({ text, revision: R1 })),
		write: vi.fn(async () => ({ status: 'saved' as const, revision: R2 })),
		stat: vi.fn(async () => ({ size: text.length })),
		emitSaved: vi.fn(),
		...overrides
	};
	return host;
}

describe('sizes', () => {
	it.each([
		[0, '0 B'],
		[1023, '1023 B'],
		[1536, '1.5 KB'],
		[1048576, '1.0 MB'],
		[10 * 1048576, '10.0 MB']
	])('%i bytes read "%s"', (n, text) => expect(formatPreviewSize(n)).toBe(text));

	it('names the size and the limit', () => expect(tooLargeLine(1048577)).toBe('1.0 MB exceeds the 1.0 MB limit'));
});

describe('a text document', () => {
	it('shows CR LF text as LF and writes it back with CR LF over the revision it read', async () => {
		const host = fakeHost('one\r\ntwo\r\n');
		const doc = new TextFileDocument(host);
		await doc.load({ path: '/f.txt', size: 10 });
		expect(doc.content).toBe('one\ntwo\n');
		doc.setContent('one\ntwo\nthree\n');
		expect(doc.isDirty).toBe(true);
		await expect(doc.save()).resolves.toBe('saved');
		expect(host.write).toHaveBeenCalledWith('/f.txt', 'one\r\ntwo\r\nthree\r\n', { expectedRevision: R1, overwrite: false });
		expect(doc.isDirty).toBe(false);
		expect(host.emitSaved).toHaveBeenCalledWith('/f.txt');
		// The next save names the revision the first one wrote.
		doc.setContent('x\n');
		await doc.save();
		expect(host.write).toHaveBeenLastCalledWith('/f.txt', 'x\r\n', { expectedRevision: R2, overwrite: false });
	});

	it('writes a mixed-break file back with each line not edited ending as before, save after save', async () => {
		const host = fakeHost('one\r\ntwo\nthree\r\n');
		const doc = new TextFileDocument(host);
		await doc.load({ path: '/f.txt', size: 16 });
		doc.setContent('one\ntwo!\nthree\n');
		await doc.save();
		expect(host.write).toHaveBeenLastCalledWith('/f.txt', 'one\r\ntwo!\nthree\r\n', { expectedRevision: R1, overwrite: false });
		doc.setContent('one\ntwo!\nthree\nfour\n');
		await doc.save();
		expect(host.write).toHaveBeenLastCalledWith('/f.txt', 'one\r\ntwo!\nthree\r\nfour\r\n', { expectedRevision: R2, overwrite: false });
	});

	it('keeps every edit when the file changed outside, and Overwrite then writes over it', async () => {
		const write = vi
			.fn()
			.mockResolvedValueOnce({ status: 'conflict', actual_revision: R2 })
			.mockRejectedValueOnce('Failed to write file \'/f.txt\': No space left on device (os error 28)')
			.mockResolvedValueOnce({ status: 'saved', revision: R2 });
		const host = fakeHost('a\n', { write });
		const doc = new TextFileDocument(host);
		await doc.load({ path: '/f.txt', size: 2 });
		doc.setContent('mine\n');
		await expect(doc.save()).resolves.toBe('conflict');
		expect([doc.conflict, doc.content, doc.isDirty]).toEqual([true, 'mine\n', true]);
		expect(host.emitSaved).not.toHaveBeenCalled();
		await expect(doc.overwrite()).resolves.toBe('failed');
		expect(doc.error).toContain('No space left');
		expect(doc.content).toBe('mine\n');
		await expect(doc.overwrite()).resolves.toBe('saved');
		expect(write).toHaveBeenLastCalledWith('/f.txt', 'mine\n', { expectedRevision: R1, overwrite: true });
		expect([doc.conflict, doc.error, doc.isDirty]).toEqual([false, null, false]);
	});

	// Between another program's rename and the window hearing it, the old name holds nothing.
	it.each([
		{ name: 'a save under the old name, the rename heard after it', inFlight: false, moved: 'a\n', conflict: false, on: 'mine\n' },
		{ name: 'a save in flight while the rename is heard', inFlight: true, moved: 'a\n', conflict: false, on: 'mine\n' },
		{ name: 'a file also changed outside', inFlight: false, moved: 'theirs\n', conflict: true, on: 'theirs\n' }
	])('$name', async ({ inFlight, moved, conflict, on }) => {
		const disk = new Map([['/d/a.txt', 'a\n']]);
		const rev = (p: string) => (disk.has(p) ? `rev:${disk.get(p)}` : null);
		let gate: Promise<void> | null = null;
		const host = fakeHost('a\n', {
			read: vi.fn(async (p: string) => ({ text: disk.get(p)!, revision: rev(p)! })),
			write: vi.fn(async (p: string, text: string, o: { expectedRevision: string | null }) => {
				if (gate) await gate;
				if (rev(p) !== o.expectedRevision) return { status: 'conflict' as const, actual_revision: rev(p) };
				disk.set(p, text);
				return { status: 'saved' as const, revision: rev(p)! };
			})
		});
		const doc = new TextFileDocument(host);
		await doc.load({ path: '/d/a.txt', size: 2 });
		doc.setContent('mine\n');
		const moveOutside = () => {
			disk.set('/d/b.txt', moved);
			disk.delete('/d/a.txt');
		};
		if (inFlight) {
			let release!: () => void;
			gate = new Promise<void>((r) => (release = r));
			const saving = doc.save();
			moveOutside();
			doc.relocate('/d/a.txt', '/d/b.txt');
			gate = null;
			release();
			await saving;
		} else {
			moveOutside();
			// Heard only once the save stopped waiting for it: the conflict is checked again.
			vi.useFakeTimers();
			const saving = doc.save();
			await vi.advanceTimersByTimeAsync(RENAME_HEARD_WITHIN_MS);
			vi.useRealTimers();
			await expect(saving).resolves.toBe('conflict');
			doc.relocate('/d/a.txt', '/d/b.txt');
			await vi.waitFor(() => expect(host.read).toHaveBeenCalledTimes(2));
			await new Promise((r) => setTimeout(r, 0));
			if (!doc.conflict) await doc.save();
		}
		expect(doc.conflict).toBe(conflict);
		expect([...disk.keys()]).toEqual(['/d/b.txt']);
		expect(disk.get('/d/b.txt')).toBe(on);
		expect(doc.content).toBe('mine\n');
	});

	it('writes nothing by itself: edits wait for a save', async () => {
		vi.useFakeTimers();
		try {
			const host = fakeHost('a');
			const doc = new TextFileDocument(host);
			await doc.load({ path: '/f.txt', size: 1 });
			doc.setContent('ab');
			await vi.advanceTimersByTimeAsync(10_000);
			expect(host.write).not.toHaveBeenCalled();
			expect(doc.isDirty).toBe(true);
		} finally {
			vi.useRealTimers();
		}
	});

	it('text typed while a save runs stays unsaved', async () => {
		let finish!: (v: { status: 'saved'; revision: string }) => void;
		const host = fakeHost('a', { write: vi.fn(() => new Promise<{ status: 'saved'; revision: string }>((r) => (finish = r))) });
		const doc = new TextFileDocument(host);
		await doc.load({ path: '/f.txt', size: 1 });
		doc.setContent('ab');
		const saving = doc.save();
		expect(doc.save()).resolves.toBe('busy');
		doc.setContent('abc');
		finish({ status: 'saved', revision: R2 });
		await saving;
		expect([doc.originalContent, doc.isDirty]).toEqual(['ab', true]);
	});

	it('never reads a file above 1 MiB whole, showing its first lines instead, and reads one of exactly 1 MiB', async () => {
		const read = vi.fn(async () => ({ text: 'x', revision: R1 }));
		const readHead = vi.fn(async () => 'line 1\r\nline 2\r\n');
		const doc = new TextFileDocument(fakeHost('x', { read, readHead }));
		await doc.load({ path: '/big.log', size: 1048577 });
		expect([doc.tooLarge, doc.loading, read.mock.calls.length, doc.head]).toEqual([true, false, 0, 'line 1\nline 2\n']);
		// Nothing of it can be edited or saved.
		doc.setContent('changed');
		await expect(doc.save()).resolves.toBe('clean');
		expect(doc.content).toBe('');
		await doc.load({ path: '/edge.log', size: 1048576 });
		expect([doc.tooLarge, doc.loaded, doc.head]).toEqual([false, true, null]);
		// A head that cannot be read leaves the notice alone.
		readHead.mockRejectedValueOnce('gone');
		await doc.load({ path: '/big.log', size: 2 * 1048576 });
		expect([doc.tooLarge, doc.head]).toEqual([true, null]);
	});

	it('a failed read keeps its message; an older load that answers late is dropped', async () => {
		const answers: ((v: { text: string; revision: string }) => void)[] = [];
		const host = fakeHost('', { read: vi.fn(() => new Promise<{ text: string; revision: string }>((r) => answers.push(r))) });
		const doc = new TextFileDocument(host);
		const first = doc.load({ path: '/a.txt', size: 1 });
		const second = doc.load({ path: '/b.txt', size: 1 });
		answers[1]({ text: 'new', revision: R2 });
		answers[0]({ text: 'old', revision: R1 });
		await Promise.all([first, second]);
		expect(doc.content).toBe('new');

		const failing = new TextFileDocument(fakeHost('', { read: vi.fn().mockRejectedValue("Failed to read file '/c.txt': Permission denied") }));
		await failing.load({ path: '/c.txt', size: 1 });
		expect([failing.error, failing.loaded]).toEqual(["Failed to read file '/c.txt': Permission denied", false]);
	});
});

describe('an NFO document', () => {
	const bytesHost = (bytes: number[]) => ({ ...fakeHost(''), readBytes: vi.fn(async () => ({ content: new Uint8Array(bytes), revision: R1 })) });

	it('in code page 437 is shown, not edited, and offers no save', async () => {
		const doc = new NfoDocumentController(bytesHost([0xdb, 0x0d, 0x0a, 0x41]));
		await doc.load({ path: '/r.nfo', size: 4 });
		expect([doc.encoding, doc.content, doc.canEdit, doc.editor]).toEqual(['cp437', '█\nA', false, undefined]);
		doc.setContent('changed');
		expect(doc.content).toBe('█\nA');
	});

	it('in UTF-8 is edited and saved with its CR LF', async () => {
		const host = bytesHost([0x68, 0x69, 0x0d, 0x0a]);
		const doc = new NfoDocumentController(host);
		await doc.load({ path: '/r.nfo', size: 4 });
		expect([doc.encoding, doc.canEdit]).toEqual(['utf-8', true]);
		doc.setContent('hi\nthere\n');
		await doc.save();
		expect(host.write).toHaveBeenCalledWith('/r.nfo', 'hi\r\nthere\r\n', { expectedRevision: R1, overwrite: false });
	});
});
