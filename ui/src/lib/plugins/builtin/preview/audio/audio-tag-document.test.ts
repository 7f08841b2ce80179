import { describe, expect, it, vi } from 'vitest';
import { AudioTagDocumentController, coverFromFile, leaveAudioTagDocument, type AudioTagDocumentHost } from './audio-tag-document.svelte';
import { EDITABLE_AUDIO_TAG_KEYS, valuesEqual, valuesFromExtracted } from './audio-tag-fields';

const file = { name: 'song.mp3', path: '/m/song.mp3', is_dir: false, is_file: true, size: 10, modified: 1 };
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);

function controller(extracted: Record<string, unknown> = { title: 'Before', sampleRateFormatted: '44 kHz' }, cover: string | null = null) {
	let stored = { ...extracted };
	const host = {
		extract: vi.fn(async () => ({ raw: {}, extracted: stored })),
		stat: vi.fn(async () => ({ size: 20, modified: 2 })),
		resolveCover: vi.fn(async () => cover),
		write: vi.fn(async (request: { fields: Record<string, string> }) => {
			stored = { ...stored, ...request.fields };
		}),
		invalidate: vi.fn(),
		emitSaved: vi.fn()
	} satisfies AudioTagDocumentHost;
	return { doc: new AudioTagDocumentController(host as unknown as AudioTagDocumentHost), host };
}

describe('audio tag fields', () => {
	it('has 52 editable keys ending with the lyrics, and never a technical one', () => {
		expect([EDITABLE_AUDIO_TAG_KEYS.length, EDITABLE_AUDIO_TAG_KEYS.at(-1)]).toEqual([52, 'lyrics']);
		expect(EDITABLE_AUDIO_TAG_KEYS).not.toContain('sampleRateFormatted');
	});

	it('takes values as text and compares missing keys as empty', () => {
		expect(valuesFromExtracted({ title: 'A', year: 1999, genre: '', artist: null, bpm: 0 })).toEqual({ title: 'A', year: '1999', bpm: '0' });
		expect(valuesEqual({ title: '' }, {})).toBe(true);
		expect(valuesEqual({ title: 'a' }, { title: 'b' })).toBe(false);
	});
});

describe('AudioTagDocumentController', () => {
	it.each([
		['an edited field', (d: AudioTagDocumentController) => d.setField('title', 'After'), true],
		['the same value typed again', (d: AudioTagDocumentController) => d.setField('title', 'Before'), false],
		['an empty field that was missing', (d: AudioTagDocumentController) => d.setField('artist', ''), false],
		['removing a cover the file has not', (d: AudioTagDocumentController) => d.removeCover(), false]
	])('%s makes it dirty: %s', async (_, edit, dirty) => {
		const { doc } = controller();
		await doc.load(file, null);
		edit(doc);
		expect(doc.isDirty).toBe(dirty);
		expect(doc.retainOnRelease()).toBe(dirty);
	});

	it('removing an existing cover is dirty and sends null; a cleared title sends the empty text', async () => {
		const { doc, host } = controller({ title: 'Before' }, 'data:image/png;base64,AAAA');
		await doc.load(file, 'data:image/png;base64,AAAA');
		doc.removeCover();
		doc.setField('title', '');
		expect([doc.isDirty, doc.coverPreviewUrl]).toEqual([true, null]);
		await doc.save();
		const sent = host.write.mock.calls[0][0] as { fields: Record<string, string>; coverArt?: unknown };
		expect(sent.coverArt).toBeNull();
		expect(sent.fields).toEqual({ title: '' });
	});

	it('a save sends only the fields the person changed, never a joined reading left as it was', async () => {
		const { doc, host } = controller({ title: 'Song; Song (live)', album: 'Old', artist: 'Band' });
		await doc.load(file, null);
		doc.setField('album', 'New');
		doc.setField('artist', 'Other');
		doc.setField('artist', 'Band');
		await doc.save();
		expect((host.write.mock.calls[0][0] as { fields: Record<string, string> }).fields).toEqual({ album: 'New' });
	});

	it('a new cover is previewed as a data URL and sent; revert restores the old cover and a clean state', async () => {
		const { doc, host } = controller({ title: 'Before' }, '/__quorex/asset/m%2Fcover.jpg');
		await doc.load(file, '/__quorex/asset/m%2Fcover.jpg');
		await doc.setCoverFromFile(new Blob([PNG], { type: 'image/png' }));
		expect(doc.coverPreviewUrl).toMatch(/^data:image\/png;base64,/);
		expect(doc.isDirty).toBe(true);
		doc.revert();
		expect([doc.isDirty, doc.coverPreviewUrl]).toEqual([false, '/__quorex/asset/m%2Fcover.jpg']);
		await doc.setCoverFromFile(new Blob([PNG], { type: 'image/png' }));
		await doc.save();
		expect((host.write.mock.calls[0][0] as unknown as { coverArt: unknown }).coverArt).toEqual({ mimeType: 'image/png', dataBase64: btoa(String.fromCharCode(...PNG)) });
	});

	it('an unchanged cover is not sent; a save forgets the cache, announces the path, and reloads from the new identity', async () => {
		const { doc, host } = controller();
		await doc.load(file, null);
		doc.setField('title', 'After');
		await doc.save();
		expect('coverArt' in (host.write.mock.calls[0][0] as object)).toBe(false);
		expect(host.invalidate).toHaveBeenCalledWith('/m/song.mp3');
		expect(host.emitSaved).toHaveBeenCalledWith('/m/song.mp3');
		expect(host.extract).toHaveBeenLastCalledWith(expect.objectContaining({ size: 20, modified: 2 }));
		expect([doc.values.title, doc.baselineValues.title, doc.isDirty]).toEqual(['After', 'After', false]);
	});

	it('a failed write keeps the edits, the dirty state and shows the message', async () => {
		const { doc, host } = controller();
		host.write.mockRejectedValueOnce(new Error('Failed to write /m/song.mp3: read-only file system'));
		await doc.load(file, null);
		doc.setField('title', 'After');
		await doc.save();
		expect([doc.saveError, doc.values.title, doc.isDirty, doc.saving]).toEqual([
			'Failed to write /m/song.mp3: read-only file system',
			'After',
			true,
			false
		]);
	});

	it('a superseded load is dropped; a failed load shows its message', async () => {
		const { doc, host } = controller();
		let release!: (v: unknown) => void;
		host.extract.mockImplementationOnce(() => new Promise((r) => (release = r)) as never);
		const first = doc.load(file, null);
		await doc.load({ ...file, path: '/m/other.mp3' }, null);
		release({ raw: {}, extracted: { title: 'Stale' } });
		await first;
		expect(doc.values.title).toBe('Before');
		host.extract.mockRejectedValueOnce(new Error('Metadata request content identity changed'));
		await doc.load(file, null);
		expect(doc.loadError).toBe('Metadata request content identity changed');
	});

	it.each([
		['a picture of another type', new Blob(['<svg/>'], { type: 'image/svg+xml' }), /JPEG, PNG, GIF or BMP/],
		['bytes that are no picture', new Blob(['hello'], { type: 'image/png' }), /JPEG, PNG, GIF or BMP/],
		['a picture above 8 MiB', new Blob([PNG, new Uint8Array(8 * 1024 * 1024)], { type: 'image/png' }), /8 MiB/]
	])('refuses %s as a cover', async (_, blob, message) => {
		await expect(coverFromFile(blob)).rejects.toThrow(message);
	});
});

describe('leaving a document for another file', () => {
	const leaveHost = (answer: boolean, shown: string | null = '/m/other.mp3') => ({
		stillShown: (path: string) => path === shown,
		confirmDiscard: vi.fn(async () => answer),
		reselect: vi.fn(),
		release: vi.fn()
	});

	it.each([
		['refused: the edited file is selected again and the edits stay', false, { left: false, title: 'After', dirty: true, reselected: ['/m/song.mp3'], released: [] }],
		['agreed: the edits are reverted and the document let go', true, { left: true, title: 'Before', dirty: false, reselected: [], released: ['/m/song.mp3'] }]
	])('asks while dirty, %s', async (_, answer, expected) => {
		const { doc } = controller();
		await doc.load(file, null);
		doc.setField('title', 'After');
		const host = leaveHost(answer);
		const left = await leaveAudioTagDocument(doc, host);
		expect(host.confirmDiscard).toHaveBeenCalledTimes(1);
		expect({
			left,
			title: doc.values.title,
			dirty: doc.isDirty,
			reselected: host.reselect.mock.calls.map((c) => c[0]),
			released: host.release.mock.calls.map((c) => c[0])
		}).toEqual(expected);
	});

	it.each([
		['a clean document', (d: AudioTagDocumentController) => d.setField('title', 'Before'), '/m/other.mp3'],
		['the same file still selected (the editor was mounted again)', (d: AudioTagDocumentController) => d.setField('title', 'After'), '/m/song.mp3']
	])('does not ask for %s', async (_, edit, shown) => {
		const { doc } = controller();
		await doc.load(file, null);
		edit(doc);
		const host = leaveHost(false, shown);
		expect(await leaveAudioTagDocument(doc, host)).toBe(true);
		expect(host.confirmDiscard).not.toHaveBeenCalled();
	});

	it('asks once when the file changes and the editor unmounts for the same choice', async () => {
		const { doc } = controller();
		await doc.load(file, null);
		doc.setField('title', 'After');
		let answer!: (agreed: boolean) => void;
		const host = { ...leaveHost(true), confirmDiscard: vi.fn(() => new Promise<boolean>((r) => (answer = r))) };
		const both = Promise.all([leaveAudioTagDocument(doc, host), leaveAudioTagDocument(doc, host)]);
		answer(true);
		expect(await both).toEqual([true, true]);
		expect(host.confirmDiscard).toHaveBeenCalledTimes(1);
		expect(host.release).toHaveBeenCalledTimes(1);
	});

	it('a renamed document keeps its edits and saves to the new path', async () => {
		const { doc, host } = controller();
		await doc.load(file, null);
		doc.setField('title', 'After');
		doc.relocate('/m/song.mp3', '/m/renamed.mp3');
		await doc.save();
		expect((host.write.mock.calls[0][0] as unknown as { path: string }).path).toBe('/m/renamed.mp3');
	});
});
