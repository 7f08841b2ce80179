import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioTagDocumentController, type AudioTagDocumentHost } from '$lib/plugins/builtin/preview/audio/audio-tag-document.svelte';
import { planImageSave, writeImageSave, type SaveInputs } from '$lib/plugins/builtin/preview/image/editor/image-save.logic';
import { SpreadsheetStore } from '$lib/plugins/builtin/preview/spreadsheet/spreadsheet-store.svelte';
import { TextFileDocument } from '$lib/plugins/builtin/preview/text-file/text-file-document.svelte';
import { RENAME_HEARD_WITHIN_MS, RelocationSignal } from './save-across-rename';

// The files as the core sees them; a write may be held until the test lets it answer.
function fakeDisk(files: Record<string, string>) {
	const disk = new Map(Object.entries(files));
	const sent: string[] = [];
	let gate: Promise<void> | null = null;
	let release = () => {};
	const rev = (p: string) => (disk.has(p) ? `rev:${disk.get(p)}` : null);
	return {
		disk,
		sent,
		rev,
		/** Every write sent from now on waits until `release`. */
		hold() {
			gate = new Promise<void>((r) => (release = r));
		},
		release: () => release(),
		/** A write as the core answers it: `refuse` when nothing is at the path. */
		async write(path: string, apply: (old: string) => string | { conflict: string | null }, refuse: () => never | { conflict: null }) {
			sent.push(path);
			if (gate) await gate;
			const old = disk.get(path);
			if (old === undefined) return refuse();
			const next = apply(old);
			if (typeof next !== 'string') return next;
			disk.set(path, next);
			return next;
		},
		move(from: string, to: string, changed?: string) {
			disk.set(to, changed ?? disk.get(from)!);
			disk.delete(from);
		}
	};
}
type Disk = ReturnType<typeof fakeDisk>;

interface Member {
	/** The file holds `a` when opened; the edit makes it `typed`. */
	open(disk: Disk, path: string): Promise<{ edit(): void; save(): Promise<unknown>; relocate(from: string, to: string): void; kept(): boolean; refused(): boolean }>;
	/** What the member writes for `typed` over a file that held `before`. */
	typed(before: string): string;
	/** A write over a file changed outside is refused by the core's revision check. */
	checksRevision: boolean;
}

const checkedWrite = (disk: Disk, path: string, text: string, expected: string | null) =>
	disk.write(
		path,
		(old) => (`rev:${old}` === expected ? text : { conflict: `rev:${old}` }),
		() => ({ conflict: null })
	).then((r) => (typeof r === 'string' ? { status: 'saved' as const, revision: `rev:${r}` } : { status: 'conflict' as const, actual_revision: r.conflict }));

const gone = (path: string): never => {
	throw new Error(`File does not exist: ${path}`);
};

const members: Record<string, Member> = {
	'a text document': {
		checksRevision: true,
		typed: () => 'typed',
		async open(disk, path) {
			const doc = new TextFileDocument({
				read: async (p) => ({ text: disk.disk.get(p)!, revision: disk.rev(p)! }),
				write: (p, text, o) => checkedWrite(disk, p, text, o.expectedRevision),
				stat: async () => ({ size: 1 }),
				emitSaved: () => {}
			});
			await doc.load({ path });
			return {
				edit: () => doc.setContent('typed'),
				save: () => doc.save(),
				relocate: (from, to) => doc.relocate(from, to),
				kept: () => doc.content === 'typed' && doc.isDirty,
				refused: () => doc.conflict
			};
		}
	},
	'a spreadsheet': {
		checksRevision: true,
		typed: (before) => `${before.split('\n')[0]}\n1,9`,
		async open(disk, path) {
			const store = new SpreadsheetStore({
				readBytes: async (p) => ({ content: new TextEncoder().encode(disk.disk.get(p)!), revision: disk.rev(p)! }),
				writeBytes: (p, bytes, o) => checkedWrite(disk, p, new TextDecoder().decode(bytes).replace(/\r?\n$/, ''), o.expectedRevision),
				confirmWorkbookRewrite: async () => true,
				emitSaved: () => {}
			});
			await store.loadFile({ path, name: path.slice(path.lastIndexOf('/') + 1) });
			return {
				edit: () => store.updateCell(0, 1, '9'),
				save: () => store.saveFile(),
				relocate: (from, to) => store.relocate(from, to),
				kept: () => store.isDirty,
				refused: () => store.conflict
			};
		}
	},
	'an audio tag document': {
		checksRevision: false,
		typed: () => 'title=typed',
		async open(disk, path) {
			const host: AudioTagDocumentHost = {
				extract: async (f) => ({ raw: {}, extracted: { title: disk.disk.get(f.path)?.replace('title=', '') } }) as never,
				stat: async (p) => (disk.disk.has(p) ? { size: 1, modified: 1 } : gone(p)),
				resolveCover: async () => null,
				write: async (r) => {
					await disk.write(r.path, () => `title=${r.fields.title}`, () => gone(r.path));
				},
				invalidate: () => {},
				emitSaved: () => {}
			};
			const doc = new AudioTagDocumentController(host);
			await doc.load({ name: 'x', path, is_dir: false, is_file: true, size: 1, modified: 1 } as never, null);
			return {
				edit: () => doc.setField('title', 'typed'),
				save: () => doc.save(),
				relocate: (from, to) => doc.relocate(from, to),
				kept: () => doc.values.title === 'typed' && doc.isDirty,
				refused: () => doc.saveError !== null
			};
		}
	},
	'an image edit': {
		checksRevision: false,
		typed: (before) => `${before} resized`,
		async open(disk, path) {
			let at = path;
			let error: unknown = null;
			let saved = false;
			const relocations = new RelocationSignal();
			const inputs: Omit<SaveInputs, 'path'> = {
				tool: 'resize',
				asCopy: false,
				geometryEdited: false,
				resize: { width: 2, height: 2 },
				convert: { format: 'png', quality: 90 }
			};
			const host = {
				path: () => at,
				invoke: async (name: string, args?: Record<string, unknown>) => {
					const p = String(args?.path);
					if (name === 'stat_file_cmd') return disk.disk.has(p) ? {} : gone(p);
					// The core reads the picture first: a vanished one is refused before anything is written.
					return disk.write(p, (old) => `${old} resized`, () => {
						throw new Error(`Failed to open image: ${p}: No such file or directory`);
					});
				},
				composite: async () => {},
				exists: async (p: string) => disk.disk.has(p),
				confirm: async () => true,
				relocations
			};
			return {
				edit: () => {},
				save: async () => {
					try {
						saved = (await writeImageSave(planImageSave({ ...inputs, path: at })!, inputs, host)) !== undefined;
					} catch (e) {
						error = e;
					}
				},
				relocate: (from, to) => {
					if (at !== from) return;
					at = to;
					relocations.heard();
				},
				kept: () => !saved,
				refused: () => error !== null
			};
		}
	}
};

const rows = Object.entries(members).map(([name, member]) => ({ name, member }));

beforeEach(() => {
	vi.useFakeTimers();
});
afterEach(() => {
	vi.useRealTimers();
});

describe('a save between another program renaming the file and the window hearing it', () => {
	const opened = async (member: Member, before = 'h,v\n1,2') => {
		const disk = fakeDisk({ '/d/a.csv': before });
		const doc = await member.open(disk, '/d/a.csv');
		doc.edit();
		return { disk, doc };
	};

	it.each(rows)('$name: refused under the old name, written under the new one once the rename is heard', async ({ member }) => {
		const { disk, doc } = await opened(member);
		disk.move('/d/a.csv', '/d/b.csv');
		const saving = doc.save();
		await vi.waitFor(() => expect(disk.sent).toEqual(['/d/a.csv']));
		await vi.advanceTimersByTimeAsync(RENAME_HEARD_WITHIN_MS / 2);
		doc.relocate('/d/a.csv', '/d/b.csv');
		await saving;
		expect(disk.sent).toEqual(['/d/a.csv', '/d/b.csv']);
		expect(Object.fromEntries(disk.disk)).toEqual({ '/d/b.csv': member.typed('h,v\n1,2') });
		expect([doc.refused(), doc.kept()]).toEqual([false, false]);
	});

	it.each(rows)('$name: in flight while the rename is heard, sent again', async ({ member }) => {
		const { disk, doc } = await opened(member);
		disk.hold();
		const saving = doc.save();
		await vi.waitFor(() => expect(disk.sent).toEqual(['/d/a.csv']));
		disk.move('/d/a.csv', '/d/b.csv');
		doc.relocate('/d/a.csv', '/d/b.csv');
		disk.release();
		await saving;
		expect(disk.sent).toEqual(['/d/a.csv', '/d/b.csv']);
		expect(Object.fromEntries(disk.disk)).toEqual({ '/d/b.csv': member.typed('h,v\n1,2') });
		expect(doc.refused()).toBe(false);
	});

	it.each(rows)('$name: a file deleted reports its error and keeps the edit; nothing is written at the old name', async ({ member }) => {
		const { disk, doc } = await opened(member);
		disk.disk.delete('/d/a.csv');
		const saving = doc.save();
		await vi.advanceTimersByTimeAsync(RENAME_HEARD_WITHIN_MS);
		await saving;
		expect(disk.sent).toEqual(['/d/a.csv']);
		expect(disk.disk.size).toBe(0);
		expect([doc.refused(), doc.kept()]).toEqual([true, true]);
	});

	it.each(rows.filter((r) => r.member.checksRevision))('$name: a file also changed outside is still a conflict', async ({ member }) => {
		const { disk, doc } = await opened(member);
		disk.move('/d/a.csv', '/d/b.csv', 'h,v\n7,7');
		const saving = doc.save();
		await vi.waitFor(() => expect(disk.sent).toEqual(['/d/a.csv']));
		doc.relocate('/d/a.csv', '/d/b.csv');
		await saving;
		expect(Object.fromEntries(disk.disk)).toEqual({ '/d/b.csv': 'h,v\n7,7' });
		expect([doc.refused(), doc.kept()]).toEqual([true, true]);
	});
});
