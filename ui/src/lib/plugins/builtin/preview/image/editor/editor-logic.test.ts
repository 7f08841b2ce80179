import { describe, expect, it, vi } from 'vitest';
import { arrowHead, overlayScale, pixelateBlocks } from './redact.logic';
import { resizeHeightChanged, resizeScalePercent, resizeToScale, resizeWidthChanged } from './resize.logic';
import {
	confirmReplaceTarget,
	convertedPath,
	copyName,
	editedImageTransfer,
	existsThrough,
	JSON_CALL_LIMIT_BYTES,
	planImageSave,
	sendEditedImage,
	type SaveInputs
} from './image-save.logic';
import { sendTransformedImage } from './drawn-patch.logic';

describe('resize lock', () => {
	const image = { width: 4000, height: 3000 };
	it.each([
		['W to 2000, locked', resizeWidthChanged(2000, image, image, true), { width: 2000, height: 1500 }],
		['W to 2000, unlocked', resizeWidthChanged(2000, image, image, false), { width: 2000, height: 3000 }],
		['H to 1000, locked', resizeHeightChanged(1000, image, image, true), { width: 1333, height: 1000 }],
		['"200%"', resizeToScale(200, image), { width: 8000, height: 6000 }],
		['"25%"', resizeToScale(25, image), { width: 1000, height: 750 }],
		['W past the limit', resizeWidthChanged(20000, image, image, true), { width: 10000, height: 7500 }]
	])('%s', (_name, got, expected) => {
		expect(got).toEqual(expected);
	});

	it('shows the scale against the current width', () => {
		expect(resizeScalePercent({ width: 2000, height: 1500 }, image)).toBe(50);
	});
});

describe('copy names and converted paths', () => {
	it.each([
		['/p/a.jpg', undefined, '/p/a_edited.jpg'],
		['/p/a.png', 'jpg', '/p/a_edited.jpg'],
		['/p/archive.tar.gz', undefined, '/p/archive.tar_edited.gz'],
		['/p/noext', undefined, '/p/noext_edited.png'],
		['C:\\pics\\b.webp', undefined, 'C:\\pics\\b_edited.webp']
	])('%s (format %s) copies to %s', (path, format, expected) => {
		expect(copyName(path, format)).toBe(expected);
	});

	it('converting replaces the last extension', () => {
		expect(convertedPath('/p/a.png', 'jpg')).toBe('/p/a.jpg');
	});
});

describe('save plan', () => {
	const base: SaveInputs = {
		path: '/p/a.png',
		tool: 'convert',
		asCopy: false,
		geometryEdited: false,
		resize: { width: 10, height: 10 },
		convert: { format: 'jpg', quality: 80 }
	};

	it.each([
		['convert without copy writes a.jpg beside a.png', base, { kind: 'convert', outputPath: '/p/a.jpg', format: 'jpg', quality: 80 }],
		['convert as copy writes a_edited.jpg', { ...base, asCopy: true }, { kind: 'convert', outputPath: '/p/a_edited.jpg', format: 'jpg', quality: 80 }],
		['resize over the file', { ...base, tool: 'resize' }, { kind: 'resize', outputPath: '/p/a.png', width: 10, height: 10 }],
		['crop with a rectangle', { ...base, tool: 'crop', cropRect: { x: 1, y: 2, width: 3, height: 4 } }, { kind: 'crop', outputPath: '/p/a.png', rect: { x: 1, y: 2, width: 3, height: 4 } }],
		['crop without a rectangle writes nothing', { ...base, tool: 'crop' }, undefined],
		['annotate composites', { ...base, tool: 'annotate', asCopy: true }, { kind: 'composite', outputPath: '/p/a_edited.png' }],
		[
			'after a crop or rotation every tool composites in the file format',
			{ ...base, geometryEdited: true, asCopy: true },
			{ kind: 'composite', outputPath: '/p/a_edited.png', crop: undefined }
		]
	] as const)('%s', (_name, inputs, expected) => {
		expect(planImageSave(inputs as SaveInputs)).toEqual(expected);
	});
});

describe('replace confirmation', () => {
	it('asks "Replace a.jpg?" as a danger confirmation before replacing another file, and refusal stops the write', async () => {
		const confirm = vi.fn().mockResolvedValue(false);
		expect(await confirmReplaceTarget('/p/a.png', '/p/a.jpg', async () => true, confirm)).toBe(false);
		expect(confirm).toHaveBeenCalledWith(expect.objectContaining({ title: 'Replace a.jpg?', confirmLabel: 'Replace', danger: true }));
	});

	it('does not ask when the target is the file itself or does not exist', async () => {
		const confirm = vi.fn().mockResolvedValue(false);
		expect(await confirmReplaceTarget('/p/a.png', '/p/a.png', async () => true, confirm)).toBe(true);
		expect(await confirmReplaceTarget('/p/a.png', '/p/a.jpg', async () => false, confirm)).toBe(true);
		expect(confirm).not.toHaveBeenCalled();
	});

	it('takes only the core\'s "File does not exist" as absence', async () => {
		const answers: Record<string, () => Promise<unknown>> = {
			'/there': async () => ({ size: 1, modified: 0 }),
			'/missing': async () => Promise.reject('File does not exist'),
			'/folder': async () => Promise.reject('Path is not a file')
		};
		const exists = existsThrough(<T,>(_n: string, args?: Record<string, unknown>) => answers[args!.path as string]() as Promise<T>);
		expect([await exists('/there'), await exists('/missing'), await exists('/folder')]).toEqual([true, false, true]);
	});
});

describe('redaction and shapes', () => {
	it.each([
		[120, 60, 12, { columns: 10, rows: 5, block: 12 }],
		[5, 5, 1, { columns: 3, rows: 3, block: 2 }],
		[3, 3, 40, { columns: 1, rows: 1, block: 40 }]
	])('pixelating %d × %d at strength %d', (w, h, strength, expected) => {
		expect(pixelateBlocks(w, h, strength)).toEqual(expected);
	});

	it('draws arrow heads 4 × size long at 30° either side of the shaft', () => {
		const [a, b] = arrowHead({ x: 0, y: 0 }, { x: 100, y: 0 }, 5);
		expect(Math.hypot(a.x2 - a.x1, a.y2 - a.y1)).toBeCloseTo(20);
		expect(a.x2).toBeCloseTo(100 - 20 * Math.cos(Math.PI / 6));
		expect(a.y2).toBeCloseTo(-b.y2);
	});

	it('layers hold twice the pixels unless that would pass the safe canvas area', () => {
		expect(overlayScale(1000, 800)).toBe(2);
		const s = overlayScale(6000, 4000);
		expect(s).toBeLessThan(2);
		expect(6000 * s * 4000 * s).toBeLessThanOrEqual(32 * 1024 * 1024 + 1);
	});
});

describe('sending an edited picture', () => {
	const MiB = 1024 * 1024;
	it.each([
		[1000, 'json'],
		[11 * MiB, 'json'],
		[12 * MiB, 'raw'],
		[40 * MiB, 'raw'],
		[5 * 1024 * MiB, 'too-large']
	])('%d PNG bytes go as %s', (bytes, transfer) => {
		expect(editedImageTransfer(bytes)).toBe(transfer);
	});

	const target = { width: 6000, height: 4000, outputPath: '/p/a b.jpg', format: 'jpg', quality: 90, sourcePath: '/p/a.jpg' };
	const channel = () => ({
		invoke: vi.fn(async () => undefined),
		invokeRaw: vi.fn(async () => undefined),
		encodePath: (p: string) => encodeURIComponent(p)
	});

	it('a small picture goes as base64 text in JSON, as the command reads it', async () => {
		const io = channel();
		await sendEditedImage(new Blob([new Uint8Array([137, 80, 78, 71])]), target, io);
		expect(io.invoke).toHaveBeenCalledWith('save_edited_image_cmd', { imageData: 'iVBORw==', ...target });
		expect(io.invokeRaw).not.toHaveBeenCalled();
	});

	it('a picture whose base64 would pass the JSON limit is streamed as raw bytes with its arguments in headers', async () => {
		const io = channel();
		const png = new Blob([new Uint8Array(Math.ceil((JSON_CALL_LIMIT_BYTES * 3) / 4))]);
		await sendEditedImage(png, target, io);
		expect(io.invoke).not.toHaveBeenCalled();
		const [name, bytes, headers] = io.invokeRaw.mock.calls[0] as unknown as [string, ArrayBuffer, Record<string, string>];
		expect([name, bytes.byteLength]).toEqual(['save_edited_image_cmd', png.size]);
		expect(headers).toEqual({
			'X-Quorex-Path': '%2Fp%2Fa%20b.jpg',
			'X-Quorex-Width': '6000',
			'X-Quorex-Height': '4000',
			'X-Quorex-Format': 'jpg',
			'X-Quorex-Quality': '90',
			'X-Quorex-Source-Path': '%2Fp%2Fa.jpg'
		});
	});

	it('a picture no call can carry fails with its size before anything is sent', async () => {
		const io = channel();
		const huge = { size: 5 * 1024 * MiB, arrayBuffer: vi.fn() } as unknown as Blob;
		await expect(sendEditedImage(huge, target, io)).rejects.toThrow('The edited image is too large to save (5120.0 MiB of PNG data; at most 4096.0 MiB)');
		expect([io.invoke.mock.calls.length, io.invokeRaw.mock.calls.length, (huge.arrayBuffer as ReturnType<typeof vi.fn>).mock.calls.length]).toEqual([0, 0, 0]);
	});
});

describe('saving turns, cuts and drawing', () => {
	const MiB = 1024 * 1024;
	const target = { path: '/p/a.jpg', steps: [{ rotate: 'right' as const }, { crop: { x: 1, y: 2, width: 30, height: 40 } }], outputPath: '/p/a.jpg', format: 'jpg', quality: 90 };
	it.each([
		['nothing drawn: the core repeats the steps on the file, no pixels sent', undefined, { ...target }, 0],
		['a drawn area: its pixels go beside the steps', { x: 5, y: 6, png: new Blob([new Uint8Array([137, 80, 78, 71])]) }, { ...target, patch: { x: 5, y: 6, imageData: 'iVBORw==' } }, 0],
		['a drawn area too large for JSON: the whole composite instead', { x: 0, y: 0, png: new Blob([new Uint8Array(12 * MiB)]) }, undefined, 1]
	])('%s', async (_, patch, sent, whole) => {
		const invoke = vi.fn(async () => undefined);
		const sendWhole = vi.fn(async () => undefined);
		await sendTransformedImage(target, patch, invoke, sendWhole);
		expect(invoke.mock.calls).toEqual(sent ? [['transform_image_cmd', sent]] : []);
		expect(sendWhole).toHaveBeenCalledTimes(whole);
	});
});
