// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import { FILE_COLUMNS, metadataColumnDefinition, propertyColumnDefinition, unknownColumnDefinition, type ColumnDefinition } from '../../view-model/columns';
import { columnMenuItems, type ColumnMenuHost } from './details-menus';

const fileColumn = (id: string) => FILE_COLUMNS.find((c) => c.id === id)!;
const takenDate = metadataColumnDefinition('exif', { key: 'taken', label: 'Taken', type: 'date' });
const camera = metadataColumnDefinition('exif', { key: 'camera', label: 'Camera', type: 'string' });
const due = propertyColumnDefinition({ id: 'p1', name: 'Due', type: 'date' });

function host(overrides: Record<string, string> | null, extra: Partial<ColumnMenuHost> = {}): ColumnMenuHost {
	return {
		sortBy: vi.fn(),
		setWrapped: vi.fn(),
		setFrozen: vi.fn(),
		hide: vi.fn(),
		displayAsOverrides: () => overrides,
		setDisplayAs: vi.fn(),
		clearDisplayAs: vi.fn(),
		metadataDisplayAs: { get: () => ({}), set: vi.fn() },
		...extra
	};
}

const shape = (items: MenuItem[]) => items.map((i) => (i.type === 'separator' ? '|' : 'id' in i ? i.id : i.type));
const COLUMN_ITEMS = ['sort-asc', 'sort-desc', '|', 'wrap', 'freeze', 'hide'];
const menu = (definition: ColumnDefinition, h: ColumnMenuHost, state: { wrap?: boolean; frozen?: boolean } = {}) =>
	columnMenuItems({ id: definition.id, definition, ...state }, h);

describe('column menu', () => {
	it.each([
		{ name: 'a plain column', column: fileColumn('size'), overrides: null, expected: COLUMN_ITEMS },
		{ name: 'a date column without a saved view', column: fileColumn('modified'), overrides: null, expected: COLUMN_ITEMS },
		{ name: 'a date column in a saved view', column: fileColumn('modified'), overrides: {}, expected: ['display-as', '|', ...COLUMN_ITEMS] },
		{ name: 'a text column in a saved view', column: fileColumn('type'), overrides: {}, expected: COLUMN_ITEMS },
		{ name: 'a date metadata field', column: takenDate, overrides: null, expected: ['field-display-as', '|', ...COLUMN_ITEMS] },
		{ name: 'a date metadata field in a saved view', column: takenDate, overrides: {}, expected: ['display-as', '|', ...COLUMN_ITEMS] },
		{ name: 'a text metadata field', column: camera, overrides: null, expected: COLUMN_ITEMS }
	])('for $name', ({ column, overrides, expected }) => {
		expect(shape(menu(column, host(overrides)))).toEqual(expected);
	});

	it('puts the Workspace field items first and the footer last, each after a separator', () => {
		const h = host({}, {
			fieldItems: () => [
				{ type: 'action', id: 'rename-property', label: 'Rename' },
				{ type: 'submenu', id: 'property-date-format', label: 'Display as', items: [] }
			],
			footerItems: () => [{ type: 'action', id: 'delete-property', label: 'Delete property', danger: true }]
		});
		// The saved view's "Display as" replaces the property's own.
		expect(shape(menu(due, h))).toEqual(['rename-property', '|', 'display-as', '|', ...COLUMN_ITEMS, '|', 'delete-property']);
		const displayAs = menu(due, h).find((i) => i.type === 'submenu' && i.id === 'display-as') as Extract<MenuItem, { type: 'submenu' }>;
		expect((displayAs.items as MenuItem[])[0]).toMatchObject({ label: 'Property default' });
	});

	it('marks the stored override and routes choices to the saved view', () => {
		const h = host({ modified: 'date-iso' }, { nowMs: () => Date.UTC(2025, 0, 2) });
		const submenu = menu(fileColumn('modified'), h)[0] as Extract<MenuItem, { type: 'submenu' }>;
		const items = submenu.items as Extract<MenuItem, { type: 'action' }>[];
		expect(items[0]).toMatchObject({ id: 'display-as-default', label: 'Default', selected: false });
		expect(items.filter((i) => i.selected).map((i) => i.id)).toEqual(['display-as-date-iso']);
		expect(items.find((i) => i.id === 'display-as-relative')?.description).toBe('Relative');
		items.find((i) => i.id === 'display-as-date-ymd')!.action!();
		expect(h.setDisplayAs).toHaveBeenCalledWith(expect.objectContaining({ id: 'modified' }), 'date-ymd');
		items[0].action!();
		expect(h.clearDisplayAs).toHaveBeenCalled();
	});

	it('writes a metadata field\'s default format to the preferences, "Default" clearing it', () => {
		const set = vi.fn();
		const h = host(null, { metadataDisplayAs: { get: () => ({ [takenDate.id]: 'relative' }), set } });
		const submenu = menu(takenDate, h)[0] as Extract<MenuItem, { type: 'submenu' }>;
		const items = (submenu.items as MenuItem[]).filter((i): i is Extract<MenuItem, { type: 'action' }> => i.type === 'action');
		expect(items.filter((i) => i.selected).map((i) => i.id)).toEqual(['field-display-as-relative']);
		items[0].action!();
		expect(set).toHaveBeenCalledWith(takenDate.id, null);
	});

	it('disables sorting without a sort key and hiding the name column; flips wrap and freeze', () => {
		const h = host(null);
		const unknown = menu(unknownColumnDefinition('thumbnail'), h);
		expect(unknown.filter((i) => i.type === 'action' && i.disabled).map((i) => 'id' in i && i.id)).toEqual(['sort-asc', 'sort-desc']);
		const name = menu(fileColumn('name'), h, { wrap: true, frozen: true });
		expect(name.find((i) => 'id' in i && i.id === 'hide')).toMatchObject({ disabled: true });
		expect(name.find((i) => 'id' in i && i.id === 'freeze')).toMatchObject({ label: 'Unfreeze Column' });
		const wrap = name.find((i) => i.type === 'boolean')!;
		expect(wrap).toMatchObject({ label: 'Wrap column', value: true });
		void (wrap as Extract<MenuItem, { type: 'boolean' }>).onchange!(false);
		expect(h.setWrapped).toHaveBeenCalledWith(expect.objectContaining({ id: 'name' }), false);
	});
});
