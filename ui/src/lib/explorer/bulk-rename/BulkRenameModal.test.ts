import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { makeFileEntry } from '../file-entry';
import BulkRenameModal from './BulkRenameModal.svelte';
import { inlinePreviewRunner } from './bulk-rename-preview-runner';
import { bulkRenameWorkingConfig } from './bulk-rename-state.svelte';

globalThis.ResizeObserver ??= class {
	observe() {}
	unobserve() {}
	disconnect() {}
} as unknown as typeof ResizeObserver;

afterEach(() => {
	cleanup();
	Object.assign(bulkRenameWorkingConfig, { pattern: '', template: '' });
});

it('shows the preview with names as text, and closes with the renamed pairs', async () => {
	const files = [makeFileEntry('<img src=x onerror=alert(1)>.png', '/d/<img src=x onerror=alert(1)>.png'), makeFileEntry('keep.txt', '/d/keep.txt')];
	const renamed = [{ source: files[0].path, destination: '/d/<b>x<b>.png' }];
	const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) =>
		name === 'validate_bulk_rename_paths_cmd' ? { status: 'committed', renamed: args?.paths } : { status: 'committed', renamed }
	);
	const onClose = vi.fn();
	const { container } = render(BulkRenameModal, { files, platform: 'linux', invoke: invoke as never, runner: inlinePreviewRunner, onClose });

	await fireEvent.input(screen.getByRole('textbox', { name: 'Match' }), { target: { value: '^<img.*>$' } });
	await fireEvent.input(screen.getByRole('textbox', { name: 'Replace' }), { target: { value: '<b>x<b>' } });
	const button = await screen.findByRole('button', { name: 'Rename 1 of 2' });
	await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
	expect(container.querySelector('img')).toBeNull();
	const cells = [...container.querySelectorAll('tr[data-row-id]')].map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent?.trim()));
	expect(cells).toEqual([
		['<img src=x onerror=alert(1)>.png', '<b>x<b>.png', 'Rename'],
		['keep.txt', 'keep.txt', 'Unchanged']
	]);
	expect(screen.getByText('1 will be renamed; 1 unchanged or excluded.')).toBeTruthy();
	expect(bulkRenameWorkingConfig.template).toBe('<b>x<b>');

	await fireEvent.click(button);
	await waitFor(() => expect(onClose).toHaveBeenCalledWith({ renamed }));
	expect(invoke).toHaveBeenCalledWith('bulk_rename_paths_cmd', { paths: [{ source: files[0].path, destination: '/d/<b>x<b>.png' }] });
});
