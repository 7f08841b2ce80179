import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import { buildNavigatorPathContextMenu } from '$lib/explorer/navigator/navigator-menus';
import { workspaceHostMenuItems, type WorkspaceMenuHost } from './workspace-menu-items';

const label = (i: MenuItem) => (i.type === 'separator' ? '—' : 'label' in i ? i.label : i.type);

function host(): WorkspaceMenuHost {
	return {
		open: vi.fn(),
		fileManagerLabel: 'Open in File Manager',
		openInFileManager: vi.fn(),
		copyPath: vi.fn(),
		identity: { type: 'submenu', id: 'edit-workspace-folder', label: 'Edit Workspace Folder', items: [] },
		lifecycle: { convertWorkspaceStorage: vi.fn(async () => undefined), removeWorkspace: vi.fn(async () => true) },
		fail: vi.fn()
	};
}

// What the Explorer offers for the folder itself.
const fileItems: MenuItem[] = [
	{ type: 'action', id: 'core.file.open', label: 'Open', action: () => {} },
	{ type: 'submenu', id: 'core.file.pinFavorites', label: 'Pin to Favorites', items: [] },
	{ type: 'action', id: 'core.file.rename', label: 'Rename Folder', action: () => {} },
	{ type: 'action', id: 'core.file.delete', label: 'Move to Trash', action: () => {} }
];

describe("a Workspace Folder's path menu", () => {
	it.each([
		['portable', 'Store in Quorex Home'],
		['local', 'Make portable']
	])('merges the workspace rows into the Explorer path menu (%s data)', (storageMode, move) => {
		const items = workspaceHostMenuItems(host(), { workspaceId: 'w', name: 'Projects', rootPath: '/p', storageMode });
		expect(buildNavigatorPathContextMenu('workspace-root', items, fileItems).map(label)).toEqual([
			'Open',
			'—',
			'Edit Workspace Folder',
			'Pin to Favorites',
			move,
			'—',
			'Rename Folder',
			'Open in File Manager',
			'Copy path',
			'—',
			'Remove Quorex data…',
			'Move to Trash'
		]);
	});

	it('a folder that is no registered workspace gets no storage or removal rows', () => {
		const items = workspaceHostMenuItems({ ...host(), identity: null }, null);
		expect(items.map(label)).toEqual(['Open', 'Open in File Manager', 'Copy path']);
	});

	it('a failed move reaches the host', async () => {
		const h = host();
		const error = new Error('Workspace root is missing');
		h.lifecycle.convertWorkspaceStorage = vi.fn(async () => Promise.reject(error));
		const items = workspaceHostMenuItems(h, { name: 'Projects', rootPath: '/p', storageMode: 'local' });
		(items.find((i) => 'id' in i && i.id === 'convert-storage') as { action(): void }).action();
		await vi.waitFor(() => expect(h.fail).toHaveBeenCalledWith(error));
	});
});
