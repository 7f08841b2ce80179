import { describe, expect, it, vi } from 'vitest';
import { SvgDocumentController } from './svg-document.svelte';

const file = { name: 'logo.svg', path: '/d/logo.svg', is_dir: false, is_file: true, size: 40 };

function controller(size = 40) {
	const host = {
		read: vi.fn(async () => ({ text: '<svg/>\r\n', revision: 'r1' })),
		write: vi.fn(async () => ({ status: 'saved' as const, revision: 'r2' })),
		stat: vi.fn(async () => ({ size })),
		emitSaved: vi.fn()
	};
	const urls = { fileUrl: (p: string) => `/asset${p}`, createObjectUrl: vi.fn(() => 'blob:1'), revokeObjectUrl: vi.fn() };
	const doc = new SvgDocumentController(host, urls);
	doc.open({ ...file, size });
	return { doc, host, urls };
}

describe('an SVG document', () => {
	it('shows edited source before saving, and the file again after the save', async () => {
		const { doc, host, urls } = controller();
		expect(doc.renderedSrc).toBe('/asset/d/logo.svg');
		await doc.setMode('code');
		expect(host.read).toHaveBeenCalledTimes(1);
		doc.setContent('<svg><rect/></svg>\n');
		await doc.setMode('rendered');
		expect(doc.renderedSrc).toBe('blob:1');
		await doc.save();
		expect(host.write).toHaveBeenCalledWith('/d/logo.svg', '<svg><rect/></svg>\r\n', { expectedRevision: 'r1', overwrite: false });
		expect(urls.revokeObjectUrl).toHaveBeenCalledWith('blob:1');
		expect(doc.renderedSrc).toBe('/asset/d/logo.svg?v=1');
		// Code mode reads the text once.
		await doc.setMode('code');
		expect(host.read).toHaveBeenCalledTimes(1);
	});

	it('never reads a file above 1 MiB', async () => {
		const { doc, host } = controller(1048577);
		await doc.setMode('code');
		expect([doc.isTooLarge, host.read.mock.calls.length]).toEqual([true, 0]);
	});
});
