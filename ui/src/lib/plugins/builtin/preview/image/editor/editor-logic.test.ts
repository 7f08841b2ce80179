import { describe, expect, it, vi } from 'vitest';
import { arrowHead, overlayScale, pixelateBlocks } from './redact.logic';
import { resizeHeightChanged, resizeScalePercent, resizeToScale, resizeWidthChanged } from './resize.logic';
import { confirmReplaceTarget, convertedPath, copyName, existsThrough, planImageSave, type SaveInputs } from './image-save.logic';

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
