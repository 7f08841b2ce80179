// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuBooleanItem, MenuItem } from 'brenmoor-ui';
import {
	buildMoveToGroupSubmenu,
	buildNavigatorPathContextMenu,
	compactMenuSeparators,
	handleNavigatorPathAuxClick,
	isPathInside,
	mergeHostAndFileContextMenu
} from './navigator-menus';
import { handlePanelModuleTabAuxClick } from '$lib/layout/view/tab-aux-click';
import { buildNavigatorTabBarMenuItems, resolveNavigatorSectionVisibility, setNavigatorSectionVisible } from './navigator-sections';

const act = (id: string, label = id): MenuItem => ({ type: 'action', id, label });
const sep: MenuItem = { type: 'separator' };
const ids = (items: MenuItem[]) => items.map((i) => ('id' in i ? i.id : '—'));

describe('navigator paths', () => {
	it.each([
		['/a/b', '/a', true],
		['/a', '/a', true],
		['/ab', '/a', false],
		['/a/b', '/', true],
		['C:\\A\\b', 'C:\\A', true],
		['C:\\A\\b', 'C:\\', true],
		['', '/a', false],
		['/a', '', false]
	])('%s inside %s is %s', (current, ancestor, expected) => expect(isPathInside(current, ancestor)).toBe(expected));

	it('opens a new tab on the middle button only, and only with a path', () => {
		const open = vi.fn();
		const event = (button: number) => ({ button, preventDefault: vi.fn() }) as unknown as MouseEvent;
		handleNavigatorPathAuxClick(event(2), '/a', open);
		handleNavigatorPathAuxClick(event(1), null, open);
		const middle = event(1);
		handleNavigatorPathAuxClick(middle, '/a', open);
		expect(open.mock.calls).toEqual([['/a']]);
		expect(middle.preventDefault).toHaveBeenCalled();
	});

	it.each([
		[1, false, true],
		[1, true, false],
		[0, false, false],
		[2, false, false]
	])('a panel or terminal tab given button %i while dragging is %s closes: %s', (button, dragging, closes) => {
		const close = vi.fn();
		handlePanelModuleTabAuxClick({ button, preventDefault: vi.fn() } as unknown as MouseEvent, close, dragging);
		expect(close).toHaveBeenCalledTimes(closes ? 1 : 0);
	});
});

describe('navigator menus', () => {
	it('drops leading, doubled and trailing separators', () => {
		expect(ids(compactMenuSeparators([sep, act('a'), sep, sep, act('b'), sep]))).toEqual(['a', '—', 'b']);
	});

	it('keeps only the host rows the file rows do not offer, by id, alias or label', () => {
		const host = [act('open', 'Open'), act('open-explorer', 'Open in File Explorer'), act('copy-path', 'Copy path'), sep, act('remove', 'Remove from Favorites')];
		const files = [
			act('core.file.open', 'Open'),
			act('core.clipboard.copyPath', 'Copy Path'),
			{ type: 'submenu', id: 'more', label: 'More', items: [act('core.file.unpinFavorites', 'Unpin from Favorites')] } as MenuItem
		];
		expect(ids(mergeHostAndFileContextMenu(host, files))).toEqual(['open-explorer', '—', 'core.file.open', 'core.clipboard.copyPath', 'more']);
		expect(ids(mergeHostAndFileContextMenu(host, []))).toEqual(['open', 'open-explorer', 'copy-path', '—', 'remove']);
		expect(ids(mergeHostAndFileContextMenu([act('open', 'Open')], files))).toEqual(['core.file.open', 'core.clipboard.copyPath', 'more']);
	});

	const host = ['open', 'edit-favorite', 'open-explorer', 'copy-path', 'move-to-folder', 'remove'].map((id) => act(id));
	const files = ['core.file.open', 'file.openWith', 'core.file.rename', 'core.file.delete', 'core.file.pinFavorites', 'core.file.reveal'].map((id) => act(id));

	it.each([
		['favorite-folder', false, [], ['open', '—', 'edit-favorite', 'move-to-folder', '—', 'core.file.rename', 'open-explorer', 'copy-path', '—', 'remove', 'core.file.delete']],
		['favorite-file', false, [], ['core.file.open', 'file.openWith', '—', 'edit-favorite', 'move-to-folder', '—', 'core.file.rename', 'open-explorer', 'copy-path', '—', 'remove', 'core.file.delete']],
		['favorite-file', true, [], ['edit-favorite', 'move-to-folder', '—', 'copy-path', '—', 'remove']],
		['favorite-folder', false, ['command:core.file.open', 'command:core.clipboard.copyPath'], ['edit-favorite', 'move-to-folder', '—', 'core.file.rename', 'open-explorer', '—', 'remove', 'core.file.delete']]
	] as const)('composes a %s menu (unavailable %s, hidden %j)', (kind, unavailable, hiddenKeys, expected) => {
		expect(ids(buildNavigatorPathContextMenu(kind, host, files, { unavailable, hiddenKeys }))).toEqual(expected);
	});

	it('offers Move to Group with Top level only for an item inside a group', () => {
		const groups = [{ id: 'g1', label: 'Work' }, { id: 'g2', label: 'Photos' }];
		const move = vi.fn();
		const inGroup = buildMoveToGroupSubmenu({ parentId: 'g1' }, groups, move)!;
		expect((inGroup.items as MenuItem[]).map((i) => ('label' in i ? i.label : ''))).toEqual(['Top level', 'Photos']);
		expect(buildMoveToGroupSubmenu({ parentId: null }, [], move)).toBeNull();
	});
});

describe('navigator sections', () => {
	it('lays the stored record over the defaults key by key', () => {
		expect(resolveNavigatorSectionVisibility({ drives: false, favorites: 'yes' })).toEqual({
			favorites: true,
			drives: false,
			collections: false,
			layouts: true,
			savedSearches: true
		});
	});

	it('offers one check per section, Saved searches only while one exists, and writes only a change', async () => {
		const session = {
			navigatorSectionVisibility: resolveNavigatorSectionVisibility(undefined),
			setNavigatorSectionVisibility: vi.fn(async (flags) => void (session.navigatorSectionVisibility = flags))
		};
		const items = buildNavigatorTabBarMenuItems(session, false) as MenuBooleanItem[];
		expect(items.map((i) => [i.id, i.label, i.value])).toEqual([
			['navigator-show-favorites', 'Show Favorites', true],
			['navigator-show-drives', 'Show Locations', true],
			['navigator-show-collections', 'Show Workspaces', false],
			['navigator-show-layouts', 'Show Layouts', true]
		]);
		expect(items.every((i) => i.preventClose)).toBe(true);
		expect(buildNavigatorTabBarMenuItems(session, true)).toHaveLength(5);
		await items[1].onchange!(false);
		await setNavigatorSectionVisible(session, 'drives', false);
		expect(session.setNavigatorSectionVisibility).toHaveBeenCalledTimes(1);
		expect(session.navigatorSectionVisibility.drives).toBe(false);
	});
});
