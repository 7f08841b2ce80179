import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, it, vi } from 'vitest';

let bytes = new Uint8Array();
vi.mock('$lib/shared/binary-ipc', () => ({ readBinaryFile: async () => bytes }));
import { PptxPreviewSession } from './pptx-preview-session.svelte';

describe('the presentation session', () => {
	it('shows slide text as text, even text that looks like markup', async () => {
		const out = path.join(mkdtempSync(path.join(tmpdir(), 'pptx-')), 'deck.pptx');
		execFileSync(process.execPath, [path.join(import.meta.dirname, 'testing/make-deck.mjs'), out]);
		bytes = new Uint8Array(readFileSync(out));
		const session = new PptxPreviewSession();
		const host = document.createElement('div');
		document.body.append(host);
		const stop = session.mount(host, 1000, 800, '/d/deck.pptx');
		await vi.waitFor(() => expect(session.ready || session.failed).toBe(true), { timeout: 20_000 });
		expect(session.failed).toBe(false);
		expect(session.slideCount).toBe(2);
		await vi.waitFor(() => expect(host.shadowRoot?.textContent).toContain('Harbour plan'), { timeout: 10_000 });
		expect(host.shadowRoot!.textContent).toContain('<img src=x onerror=');
		expect(host.shadowRoot!.querySelector('img[onerror], [onerror]')).toBeNull();
		expect((window as { __pptxScript?: number }).__pptxScript).toBeUndefined();
		session.nextSlide();
		await vi.waitFor(() => expect(host.shadowRoot?.textContent).toContain('Boats and nets'), { timeout: 10_000 });
		// The chart arrives drawn: its bars, axis labels and title are in the slide's markup.
		const chart = host.shadowRoot!.querySelector('.chart-node svg')!;
		expect(chart).not.toBeNull();
		expect(chart.textContent).toContain('Catch by month');
		expect(chart.textContent).toContain('June');
		expect(chart.querySelectorAll('path').length).toBeGreaterThan(3);
		stop();
		session.dispose();
	}, 30_000);
});
