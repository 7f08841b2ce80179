import { cleanup, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';

const acquire = vi.fn();
vi.mock('./pdf-library', () => ({ acquirePdfDocument: (...args: unknown[]) => acquire(...args) }));
vi.mock('$lib/core/bridge', () => ({ invokePlugin: vi.fn(async () => {}) }));
import PdfToolbar from './PdfToolbar.svelte';
import PdfViewer from './PdfViewer.svelte';
import { PdfPreviewSession } from './pdf-preview-session.svelte';

const file = { name: 'locked.pdf', path: '/d/locked.pdf', is_dir: false, is_file: true, size: 10, modified: 1 };

describe('the PDF viewer', { timeout: 30_000 }, () => {
	afterEach(cleanup);

	it.each([
		['password', 'This PDF is password-protected. Open it in your default app to enter the password.'],
		['corrupt', 'This PDF could not be read. The file may be corrupt or incomplete.'],
		['unknown', 'This PDF could not be loaded.']
	])('shows a %s failure with "Open in default app" and no toolbar', async (kind, text) => {
		acquire.mockResolvedValue({ ok: false, kind, message: 'x' });
		const session = new PdfPreviewSession();
		render(PdfViewer, { file, session });
		await screen.findByText(text);
		expect(screen.getByRole('button', { name: 'Open in default app' })).toBeTruthy();
		render(PdfToolbar, { session });
		expect(session.ready).toBe(false);
		expect(screen.queryByRole('button', { name: 'Next page' })).toBeNull();
	});

	it('releases its lease when it goes away', async () => {
		const release = vi.fn();
		const page = { getViewport: () => ({ width: 612, height: 792 }), render: () => ({ promise: new Promise(() => {}), cancel() {} }) };
		acquire.mockResolvedValue({ ok: true, pdf: { numPages: 3, getPage: async () => page }, info: { pageCount: 3 }, release });
		const session = new PdfPreviewSession();
		const view = render(PdfViewer, { file, session });
		await vi.waitFor(() => expect(session.ready).toBe(true));
		expect(session.pageCount).toBe(3);
		view.unmount();
		expect(release).toHaveBeenCalledTimes(1);
		expect(session.ready).toBe(false);
	});
});
