import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import DebugInfoSection from './DebugInfoSection.svelte';
import type { DebugInfo } from './debug-format.logic';

afterEach(cleanup);

const report = (): DebugInfo => ({
	runtime: { appVersion: '0.1.12', shellVersion: '2.50.6', os: 'linux', arch: 'x86_64', family: 'unix', quorexHome: '/home/u/.quorex', legacyAppDataDir: null },
	startup: { state: 'ready' },
	appDbs: [
		{ name: 'app.db', path: '/home/u/.quorex/data/app.db', exists: true, sizeBytes: 40960, tables: [{ name: 'layouts', rowCount: 1234 }, { name: 'broken', error: 'no such table' }] },
		{ name: 'plugins.db', path: '/home/u/.quorex/data/plugins.db', exists: false, sizeBytes: null, tables: [] }
	],
	caches: {
		thumbnailCache: { path: '', exists: false, sizeBytes: 0, fileCount: 0 },
		appCacheDir: { path: '/home/u/.cache/quorex', exists: true, sizeBytes: 1536, fileCount: 3 }
	},
	workspaces: []
});

const value = (label: string) => document.querySelector(`[data-debug-row="${label}"] .debug-info__value`)?.textContent;
const stats = () => ({ memoCount: 12, inflightCount: 1, running: 1, maxConcurrency: 4, highQueue: 2, lowQueue: 0 });

describe('the debug section', () => {
	it('shows the report with the shell row, keeps an expanded database and the report across a failed refresh', async () => {
		const invoke = vi.fn().mockResolvedValueOnce(report()).mockRejectedValueOnce('Failed to open app.db: disk I/O error');
		render(DebugInfoSection, { invoke, thumbnailStats: stats });
		expect(screen.getByText('Gathering debug info…')).toBeTruthy();
		await screen.findByText(/^Snapshot taken /);
		expect(value('WebKitGTK')).toBe('2.50.6');
		expect(value('Platform')).toBe('linux / x86_64 (unix)');
		expect(value('legacy_app_data_dir')).toBe('–');
		expect(value('↳ path')).toBe('–');
		expect(value('app_cache_dir (total)')).toBe('1.50 KB · 3 files');
		expect(value('Thumbnail workers')).toBe('1/4 running · 2+0 queued');
		expect(screen.getByText('No known Workspaces registered.')).toBeTruthy();
		expect(screen.getByText('(missing)')).toBeTruthy();

		await fireEvent.click(screen.getByRole('button', { name: /^app\.db / }));
		expect(value('layouts')).toBe((1234).toLocaleString() + ' rows');
		expect(value('broken')).toBe('err');

		await fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
		expect((await screen.findByRole('alert')).textContent).toBe('Failed to open app.db: disk I/O error');
		expect(value('State')).toBe('ready');
		expect(value('layouts')).toBe((1234).toLocaleString() + ' rows');
	});
});
