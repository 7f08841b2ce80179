import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
	formatReleaseDate,
	normalizeVersion,
	readReleaseNotesPayload,
	releaseNotesUrl,
	shouldAutoShowReleaseNotes
} from './release-notes.logic';
import { ReleaseNotesService, type ReleaseNotesConfig } from './release-notes.service';
import WhatsNewModal from './WhatsNewModal.svelte';

afterEach(cleanup);

describe('release-notes rules', () => {
	it.each([
		['1.4.0', '1.3.9', true],
		['v1.4.0', '1.4.0', false],
		['1.4.0', 'v1.4.0 ', false],
		['1.4.0', null, false],
		['1.4.0', '', false],
		['', '1.3.9', false],
		['v ', '1.3.9', false]
	])('current %j after dismissing %j shows by itself: %s', (current, last, expected) => {
		expect(shouldAutoShowReleaseNotes(current, last)).toBe(expected);
	});

	it('asks for the version without its leading v, encoded', () => {
		expect(releaseNotesUrl('https://notes.example/api/', 'v1.4.0')).toBe('https://notes.example/api/1.4.0');
		expect(releaseNotesUrl('https://notes.example', '1.4.0+build/1')).toBe('https://notes.example/1.4.0%2Bbuild%2F1');
		expect(normalizeVersion('vv1.0 ')).toBe('v1.0');
	});

	it.each([
		[{ version: 'v2.0.0', release_notes: '  ### Fixed\n- a  ', release_date: '2026-01-05' }, { version: '2.0.0', release_notes: '### Fixed\n- a', release_date: '2026-01-05' }],
		[{ release_notes: 'Notes' }, { version: '1.4.0', release_notes: 'Notes', release_date: null }],
		[{ version: '1.4.0', release_notes: '   ' }, null],
		[{ version: '1.4.0' }, null],
		[['Notes'], null],
		[null, null]
	])('reads the answer %j', (body, expected) => {
		expect(readReleaseNotesPayload(body, '1.4.0')).toEqual(expected);
	});

	it('formats a readable date and nothing for an unreadable one', () => {
		expect(formatReleaseDate('2026-03-04T12:00:00Z', 'en-US')).toBe('March 4, 2026');
		expect(formatReleaseDate('not a date')).toBeNull();
		expect(formatReleaseDate('')).toBeNull();
	});
});

function fixture(options: { stored?: string | null; loadError?: string | null; version?: string; respond?: () => Promise<Response> } = {}) {
	let stored = options.stored === undefined ? '' : options.stored;
	const config: ReleaseNotesConfig = {
		ready: async () => {},
		loadError: options.loadError ?? null,
		get lastDismissedReleaseNotesVersion() {
			return stored;
		},
		setLastDismissedReleaseNotesVersion: vi.fn(async (v: string | null) => void (stored = v))
	};
	const modals = { hasModals: false, open: vi.fn(async () => undefined), closeAll: vi.fn() };
	const fetcher = vi.fn(options.respond ?? (async () => Response.json({ version: '1.4.0', release_notes: 'Notes' })));
	const service = new ReleaseNotesService({
		config,
		modals,
		appVersion: async () => options.version ?? 'v1.4.0',
		openUrl: async () => {},
		modal: WhatsNewModal,
		fetch: fetcher as never,
		baseUrl: 'https://notes.example',
		sleep: async () => {}
	});
	return { service, config, modals, fetcher, stored: () => stored };
}

describe('ReleaseNotesService', () => {
	it('seeds the running version on a first start and opens nothing', async () => {
		const f = fixture({ stored: '' });
		await f.service.maybeAutoOpenWhatsNewModal();
		expect(f.stored()).toBe('1.4.0');
		expect(f.fetcher).not.toHaveBeenCalled();
		expect(f.modals.open).not.toHaveBeenCalled();
	});

	it('never seeds after config.toml failed to load', async () => {
		const f = fixture({ stored: null, loadError: 'expected a boolean at line 3 column 10' });
		await f.service.maybeAutoOpenWhatsNewModal();
		expect(f.config.setLastDismissedReleaseNotesVersion).not.toHaveBeenCalled();
	});

	it('shows the new version once and records it when the dialog closes', async () => {
		const f = fixture({ stored: '1.3.9' });
		await f.service.maybeAutoOpenWhatsNewModal();
		expect((f.fetcher.mock.calls[0] as unknown[])[0]).toBe('https://notes.example/1.4.0');
		expect(f.modals.open).toHaveBeenCalledOnce();
		expect((f.modals.open.mock.calls[0] as unknown[])[1]).toMatchObject({ version: '1.4.0', releaseNotes: 'Notes', releaseDateLabel: null });
		expect(f.stored()).toBe('1.4.0');
		await f.service.maybeAutoOpenWhatsNewModal();
		expect(f.modals.open).toHaveBeenCalledOnce();
	});

	it.each([
		['a failure status', async () => new Response('gone', { status: 503 })],
		['empty notes', async () => Response.json({ version: '1.4.0', release_notes: ' ' })],
		['a body that is not JSON', async () => new Response('<html>')],
		['no network', async () => Promise.reject(new TypeError('Failed to fetch'))]
	])('stores and shows nothing after %s', async (_name, respond) => {
		const f = fixture({ stored: '1.3.9', respond });
		await f.service.maybeAutoOpenWhatsNewModal();
		expect(f.modals.open).not.toHaveBeenCalled();
		expect(f.stored()).toBe('1.3.9');
	});

	it('opens the notes on demand after closing other dialogs, without recording them', async () => {
		const f = fixture({ stored: '1.3.9' });
		await f.service.openWhatsNewForCurrentVersion();
		expect(f.modals.closeAll).toHaveBeenCalledBefore(f.modals.open);
		expect(f.stored()).toBe('1.3.9');
	});

	it('gives up on a request that does not answer in time', async () => {
		const f = fixture();
		const slow = new ReleaseNotesService({
			config: f.config,
			modals: f.modals,
			appVersion: async () => '1.4.0',
			openUrl: async () => {},
			modal: WhatsNewModal,
			fetch: ((_url: string, init: RequestInit) =>
				new Promise((_resolve, reject) => init.signal!.addEventListener('abort', () => reject(init.signal!.reason)))) as never,
			timeoutMs: 20
		});
		expect(await slow.fetchReleaseNotes('1.4.0')).toBeNull();
	});
});

describe('WhatsNewModal', () => {
	it('renders network Markdown without active content and opens links in the system browser', async () => {
		const openLink = vi.fn();
		const onClose = vi.fn();
		const { container, getByText } = render(WhatsNewModal, {
			version: '1.4.0',
			releaseNotes: '### Fixed\n- [site](https://quorex.example/notes) <img src=x onerror="alert(1)"><script>alert(2)</script>\n- [local](javascript:alert(3))',
			releaseDateLabel: 'March 4, 2026',
			openLink,
			onClose
		});
		expect(getByText("What's new in v1.4.0")).toBeTruthy();
		expect(getByText('March 4, 2026')).toBeTruthy();
		await waitFor(() => expect(container.querySelector('h3')?.textContent).toBe('Fixed'));
		const body = container.querySelector('[data-testid="whats-new-notes"]')!;
		expect(body.querySelector('script')).toBeNull();
		expect(body.querySelector('[onerror]')).toBeNull();
		await fireEvent.click(getByText('site'));
		expect(openLink).toHaveBeenCalledExactlyOnceWith('https://quorex.example/notes');
		await fireEvent.click(getByText('local'));
		expect(openLink).toHaveBeenCalledOnce();
		expect(container.textContent).not.toContain('Cancel');
		await fireEvent.click(getByText('Got it'));
		expect(onClose).toHaveBeenCalledOnce();
	});
});
