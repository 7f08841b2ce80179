import { cleanup, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
const expand = vi.fn(async () => {});
vi.mock('$lib/core/bridge', () => ({ invoke: (...args: unknown[]) => invoke(...args) }));
vi.mock('$lib/plugins/builtin/commands/archive-commands', () => ({ expandArchiveEntry: (...args: unknown[]) => expand(...(args as [])) }));
import ArchivePreview from './ArchivePreview.svelte';

const MiB = 1024 * 1024;
const file = (size: number) => ({ name: 'big.zip', path: '/a/big.zip', is_dir: false, is_file: true, size });
const listing = {
	format: 'ZIP',
	archiveSize: 20 * MiB,
	totalUncompressed: 50 * MiB,
	totalCompressed: 20 * MiB,
	fileCount: 2,
	dirCount: 1,
	entryCountTotal: 3,
	listTruncated: false,
	passwordRequired: false,
	entries: [{ path: 'a.txt', isDir: false, size: 6 }],
	loadError: null
};

describe('the archive preview', { timeout: 30_000 }, () => {
	afterEach(cleanup);
	beforeEach(() => {
		invoke.mockReset();
		expand.mockClear();
	});

	it('lists a small archive at once with its totals', async () => {
		invoke.mockResolvedValue(listing);
		render(ArchivePreview, { file: file(20 * MiB) });
		await screen.findByText('a.txt');
		expect(invoke).toHaveBeenCalledWith('get_archive_preview_cmd', { archivePath: '/a/big.zip', maxEntries: 500 });
		expect(screen.getByText('40% of uncompressed')).toBeTruthy();
	});

	it('defers a 600 MiB archive, extracts it without listing, and lists it on request', async () => {
		invoke.mockResolvedValue(listing);
		render(ArchivePreview, { file: file(600 * MiB) });
		expect(screen.getByText(/This archive is large \(600 MB\)/)).toBeTruthy();
		screen.getByRole('button', { name: /Extract archive/ }).click();
		await waitFor(() => expect(expand).toHaveBeenCalledTimes(1));
		await new Promise((r) => setTimeout(r, 0));
		expect(invoke).not.toHaveBeenCalled();
		screen.getByRole('button', { name: 'View Preview' }).click();
		await screen.findByText('a.txt');
	});

	it('names a failed listing and offers no Extract', async () => {
		invoke.mockRejectedValue('Unrecognized archive format');
		render(ArchivePreview, { file: file(1000) });
		await screen.findByText('Could not preview archive');
		expect(screen.getByText('Unrecognized archive format')).toBeTruthy();
		expect(screen.queryByRole('button', { name: /Extract archive/ })).toBeNull();
	});
});
