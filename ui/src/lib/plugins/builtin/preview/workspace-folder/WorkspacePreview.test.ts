import { cleanup, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('$lib/core/bridge', async (original) => ({ ...(await original<object>()), invoke: (...args: unknown[]) => invoke(...args) }));
vi.mock('../folder/FolderFilesystemStats.svelte', async () => ({ default: (await import('$lib/preview/testing/MetadataPanelStub.svelte')).default }));
vi.mock('../folder/FolderThumbnail.svelte', async () => ({ default: (await import('$lib/preview/testing/FakeSurface.svelte')).default }));
import WorkspacePreview from './WorkspacePreview.svelte';

const folder = { name: 'Desk', path: '/home/me/Desk', is_dir: true, is_file: false };
const rowValue = (label: string) => screen.getByText(label).parentElement?.textContent?.replace(label, '').trim();

describe('the Workspace Folder preview', () => {
	afterEach(cleanup);

	// The schema the core answers carries no properties; they are a list of their own.
	it('counts the properties of the property list and the saved views of the schema', async () => {
		invoke.mockImplementation((name: string) =>
			name === 'get_properties_cmd'
				? Promise.resolve([{ id: 'a' }, { id: 'b' }, { id: 'c' }])
				: Promise.resolve({ name: 'Desk', properties: [], savedViews: [{ id: 'v' }] })
		);
		render(WorkspacePreview, { file: folder });
		await waitFor(() => expect(rowValue('Properties')).toBe('3'));
		expect(rowValue('Saved views')).toBe('1');
		expect(invoke).toHaveBeenCalledWith('get_properties_cmd', { workspacePath: '/home/me/Desk' });
		expect(screen.queryByText('Folder name')).toBeNull();
	});

	it('shows zero counts when the folder cannot be read', async () => {
		invoke.mockRejectedValue('Workspace Folder not found');
		render(WorkspacePreview, { file: folder });
		await waitFor(() => expect(rowValue('Properties')).toBe('0'));
		expect(rowValue('Saved views')).toBe('0');
	});
});
