// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
const acquire = vi.fn();
vi.mock('$lib/core/bridge', async (original) => ({ ...(await original<object>()), invoke: (...args: unknown[]) => invoke(...args) }));
vi.mock('$lib/shared/binary-ipc', () => ({ savePdfThumbnail: vi.fn() }));
vi.mock('./pdf-library', () => ({ acquirePdfDocument: (...args: unknown[]) => acquire(...args) }));
import { dataUrlBytes, jpegQuality, loadPdfThumbnail } from './pdf-thumbnail';

const file = (path: string) => ({ path, size: 100, modified: 5 });

describe('PDF thumbnails', () => {
	beforeEach(() => {
		invoke.mockReset();
		acquire.mockReset();
	});

	it('shows a stored thumbnail without parsing, and the second request costs no command', async () => {
		invoke.mockResolvedValue('/cache/pdf-thumb/abc.jpg');
		const first = await loadPdfThumbnail(file('/d/a.pdf'), 256, 80, true);
		const second = await loadPdfThumbnail(file('/d/a.pdf'), 256, 80, true);
		expect(first).toEqual({ ok: true, src: '/__quorex/asset/cache%2Fpdf-thumb%2Fabc.jpg' });
		expect(second).toEqual(first);
		expect(invoke).toHaveBeenCalledTimes(1);
		expect(invoke).toHaveBeenCalledWith('try_resolve_pdf_thumbnail_cmd', { path: '/d/a.pdf', size: 256, quality: 80 });
		expect(acquire).not.toHaveBeenCalled();
	});

	it('shares one render among concurrent tiles and fails quietly', async () => {
		invoke.mockResolvedValue(null);
		acquire.mockResolvedValue({ ok: false, kind: 'corrupt', message: 'Invalid PDF' });
		const [a, b] = await Promise.all([loadPdfThumbnail(file('/d/b.pdf'), 128, 80, true), loadPdfThumbnail(file('/d/b.pdf'), 128, 80, true)]);
		expect([a, b]).toEqual([{ ok: false }, { ok: false }]);
		expect(invoke).toHaveBeenCalledTimes(1);
		expect(await loadPdfThumbnail(file('/d/c.pdf'), 128, 80, false)).toEqual({ ok: false });
	});

	it('turns the JPEG data URL into bytes and clamps the quality', () => {
		expect([...dataUrlBytes('data:image/jpeg;base64,AAEC')]).toEqual([0, 1, 2]);
		expect(() => dataUrlBytes('garbage')).toThrow('Invalid data URL');
		expect([jpegQuality(80), jpegQuality(0), jpegQuality(250)]).toEqual([0.8, 0.01, 1]);
	});
});
