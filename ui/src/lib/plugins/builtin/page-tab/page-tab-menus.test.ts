// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import { buildPageTabBarMenuItems, type PageTabMenuHost } from './page-tab-menus';

const ids = (items: MenuItem[]) => items.map((i) => ('id' in i ? i.id : i.type));
const pinSubmenu = vi.fn((): MenuItem => ({ type: 'submenu', id: 'core.file.pinFavorites', label: 'Pin to Favorites', items: [] }));

function host(favorite: boolean): PageTabMenuHost {
	return {
		favorites: { hasPath: () => favorite, removeByPath: async () => true },
		pinSubmenu,
		headers: { isHidden: () => true, setHidden: vi.fn() } as never,
		openFolderTab: vi.fn()
	};
}

const workspace = { isInWorkspace: true, pageConfig: { compactProperties: true, fullWidth: false } } as never;

describe('the Page menu', () => {
	it.each([
		['a favourite offers to unpin it', true, ['unpin-favorite', 'open-parent-folder']],
		['any other subject gets the pin submenu', false, ['core.file.pinFavorites', 'open-parent-folder']]
	])('%s', (_what, favorite, subject) => {
		const items = buildPageTabBarMenuItems(host(favorite), workspace, { path: '/w/a/report.pdf', is_dir: false });
		expect(ids(items)).toEqual([...subject, 'separator', 'page-hide-header', 'page-compact-properties', 'page-full-width']);
	});

	it("in the Page panel without a selection, binds the header switch to the pane's folder", () => {
		const items = buildPageTabBarMenuItems(host(false), workspace, null, '/w/a');
		expect(ids(items)).toEqual(['page-hide-header', 'page-compact-properties', 'page-full-width']);
		expect(items[0]).toMatchObject({ value: true, disabled: false });
		expect(items[1]).toMatchObject({ value: true, disabled: false });
	});

	it('disables the switches without a directory or a workspace', () => {
		const items = buildPageTabBarMenuItems(host(false), null, null, null);
		expect(items.map((i) => (i as { disabled?: boolean }).disabled)).toEqual([true, true, true]);
	});
});
