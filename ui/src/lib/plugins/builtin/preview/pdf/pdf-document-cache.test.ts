// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { PdfDocumentCache, classifyPdfLoadError, readPdfInfo, type PdfDocumentLike, type PdfLoadingTask } from './pdf-document-cache';

const MiB = 1024 * 1024;

/** A cache over fake documents; each path's byte length is given in `sizes` (default 1 MiB). */
function harness(sizes: Record<string, number> = {}, fail?: (path: string) => unknown) {
	const destroyed: string[] = [];
	let opens = 0;
	const cache = new PdfDocumentCache({
		readBytes: async (path) => {
			if (fail?.(path)) throw fail(path);
			return { byteLength: sizes[path] ?? MiB, path } as unknown as Uint8Array;
		},
		open: async (bytes) => {
			opens += 1;
			const path = (bytes as unknown as { path: string }).path;
			const pdf: PdfDocumentLike = {
				numPages: 3,
				getPage: async () => ({}) as never,
				getMetadata: async () => ({ info: { Title: ' Report ', Author: '', PDFFormatVersion: '1.7' } }),
				destroy: () => destroyed.push(path)
			};
			return { promise: Promise.resolve(pdf), destroy: () => {} } satisfies PdfLoadingTask;
		}
	});
	return { cache, destroyed, opens: () => opens };
}
const file = (path: string, modified = 1) => ({ path, size: 10, modified });
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('the PDF document cache', () => {
	it('shares one open among concurrent acquires and keeps a released document warm', async () => {
		const { cache, destroyed, opens } = harness();
		const [a, b] = await Promise.all([cache.acquire(file('/a.pdf')), cache.acquire(file('/a.pdf'))]);
		expect(a.ok && b.ok).toBe(true);
		expect(opens()).toBe(1);
		if (!a.ok || !b.ok) return;
		expect(a.info).toEqual({ pageCount: 3, title: 'Report', pdfVersion: '1.7' });
		a.release();
		a.release();
		expect(cache.stats().warm).toBe(0);
		b.release();
		expect(cache.stats()).toMatchObject({ entries: 1, warm: 1 });
		const again = await cache.acquire(file('/a.pdf'));
		expect(opens()).toBe(1);
		expect(cache.stats().warm).toBe(0);
		if (again.ok) again.release();
		await settle();
		expect(destroyed).toEqual([]);
	});

	it('evicts the document released longest ago when a ninth one is warm', async () => {
		const { cache, destroyed } = harness();
		for (let i = 1; i <= 9; i++) {
			const lease = await cache.acquire(file(`/${i}.pdf`));
			if (lease.ok) lease.release();
		}
		await settle();
		expect(destroyed).toEqual(['/1.pdf']);
		expect(cache.stats().warm).toBe(8);
	});

	it('keeps the warm pool within 96 MiB of estimated size', async () => {
		const { cache, destroyed } = harness({ '/a.pdf': 30 * MiB, '/b.pdf': 15 * MiB, '/c.pdf': 10 * MiB });
		for (const name of ['/a.pdf', '/b.pdf', '/c.pdf']) {
			const lease = await cache.acquire(file(name));
			if (lease.ok) lease.release();
		}
		await settle();
		// 60 + 30 + 20 MiB estimated: the oldest goes.
		expect(destroyed).toEqual(['/a.pdf']);
		expect(cache.stats().warmBytes).toBe(50 * MiB);
	});

	it('destroys a 60 MiB document at its last release (estimated 120 MiB)', async () => {
		const { cache, destroyed } = harness({ '/big.pdf': 60 * MiB });
		const lease = await cache.acquire(file('/big.pdf'));
		if (lease.ok) lease.release();
		await settle();
		expect(destroyed).toEqual(['/big.pdf']);
		expect(cache.stats().entries).toBe(0);
	});

	it('parses a changed file again and destroys the superseded versions', async () => {
		const { cache, destroyed, opens } = harness();
		const old = await cache.acquire(file('/a.pdf', 1));
		if (old.ok) old.release();
		const held = await cache.acquire(file('/b.pdf', 1));
		const fresh = await cache.acquire(file('/a.pdf', 2));
		await settle();
		expect(opens()).toBe(3);
		expect(destroyed).toEqual(['/a.pdf']);
		// A referenced old version lives until its last release, and is never kept warm.
		const newer = await cache.acquire(file('/b.pdf', 2));
		await settle();
		expect(destroyed).toEqual(['/a.pdf']);
		if (held.ok) held.release();
		await settle();
		expect(destroyed).toEqual(['/a.pdf', '/b.pdf']);
		if (fresh.ok) fresh.release();
		if (newer.ok) newer.release();
		expect(cache.stats().warm).toBe(2);
	});

	it('returns a failed open as its kind and opens again next time', async () => {
		let broken = true;
		const password = Object.assign(new Error('No password given'), { name: 'PasswordException', code: 1 });
		const { cache, opens } = harness({}, () => (broken ? password : undefined));
		expect(await cache.acquire(file('/locked.pdf'))).toEqual({ ok: false, kind: 'password', message: 'Password required' });
		broken = false;
		expect((await cache.acquire(file('/locked.pdf'))).ok).toBe(true);
		expect(opens()).toBe(1);
	});
});

describe('PDF load errors', () => {
	it.each([
		[{ name: 'PasswordException', message: 'x' }, 'password', 'Password required'],
		[{ name: 'Whatever', code: 1 }, 'password', 'Password required'],
		[{ name: 'InvalidPDFException', message: 'Invalid PDF structure.' }, 'corrupt', 'Invalid PDF structure.'],
		[{ name: 'MissingPDFException' }, 'corrupt', 'Invalid PDF'],
		[{ name: 'UnexpectedResponseException', message: 'bad' }, 'corrupt', 'bad'],
		[new Error('boom'), 'unknown', 'boom'],
		[null, 'unknown', 'Failed to load PDF']
	])('%o is kind %s', (error, kind, message) => {
		expect(classifyPdfLoadError(error)).toEqual({ ok: false, kind, message });
	});

	it('writes a "PDF-" version with a space and ignores unreadable metadata', async () => {
		const doc = (getMetadata: () => Promise<never>) => ({ numPages: 2, getPage: vi.fn(), destroy: vi.fn(), getMetadata });
		expect(await readPdfInfo(doc(async () => ({ info: { PDFFormatVersion: 'PDF-2.0', CreationDate: "D:2024" } }) as never))).toEqual({
			pageCount: 2,
			pdfVersion: 'PDF 2.0',
			pdfCreationDate: 'D:2024'
		});
		expect(await readPdfInfo(doc(() => Promise.reject(new Error('no'))))).toEqual({ pageCount: 2 });
	});
});
