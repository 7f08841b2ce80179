// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readPathBarConfig, type PathBarConfigV3 } from '$lib/app/toolbar/pathbar-config';
import {
	addGroupCommand,
	addItem,
	canGroupReceive,
	canZoneReceive,
	configureCommand,
	customLabelFor,
	itemView,
	moveItem,
	paletteCategories,
	paletteEmptyText,
	PALETTE_LIST,
	removeItem,
	resolvedShowArrow,
	ZONE_LIST,
	type EditorCommand
} from './pathbar-editor.logic';

const commands: EditorCommand[] = [
	{ id: 'core.nav.back', label: 'Back', category: 'Navigation' },
	{ id: 'core.file.open', label: 'Open', category: 'File', icon: 'brenmoor-mono:folder' },
	{ id: 'core.file.copy', label: 'Copy', category: 'File' },
	{ id: 'core.view.mode', label: 'View mode', category: 'View', children: [{}], defaultPlacements: [{ area: 'toolbar', showArrow: false }] },
	{ id: 'core.view.sortFilter', label: 'Sort', category: 'View' },
	{ id: 'plugin.x', label: 'X things' }
];
const find = (id: string) => commands.find((c) => c.id === id);
const empty = (): PathBarConfigV3 => ({ version: 3, items: [], customGroups: [] });

describe('editor operations', () => {
	it('adds a dropdown to the empty zone with a new empty group, selected', () => {
		const { layout, selected } = addItem(empty(), { kind: 'dropdown' }, 0, () => 'abc');
		expect(layout).toEqual({
			version: 3,
			items: [{ type: 'customDropdown', groupId: 'dropdown-abc' }],
			customGroups: [{ type: 'dropdown', id: 'dropdown-abc', label: 'New Dropdown', icon: 'brenmoor-mono:chevron-down', commands: [] }]
		});
		expect(selected).toBe(0);
		// Reading it back keeps the empty group, so the dropdown survives its save.
		expect(readPathBarConfig(layout)).toEqual(layout);
	});

	it('refuses a command already in a dropdown, and the palette does not offer it', () => {
		let layout = addItem(empty(), { kind: 'dropdown' }, 0, () => 'g').layout;
		layout = addGroupCommand(layout, 'dropdown-g', 'core.file.copy', 0);
		expect(canZoneReceive(layout, { kind: 'command', commandId: 'core.file.copy' }, PALETTE_LIST)).toBe(false);
		expect(canGroupReceive(layout, { kind: 'command', commandId: 'core.file.copy' }, PALETTE_LIST)).toBe(false);
		expect(addGroupCommand(layout, 'dropdown-g', 'core.file.copy', 1)).toBe(layout);
		expect(canZoneReceive(layout, { kind: 'separator' }, PALETTE_LIST)).toBe(true);
		expect(canZoneReceive(layout, null, ZONE_LIST)).toBe(true);
		expect(canZoneReceive(layout, { kind: 'separator' }, 'elsewhere')).toBe(false);
		const offered = paletteCategories(commands, layout, '').flatMap((c) => c.commands.map((x) => x.id));
		expect(offered).not.toContain('core.file.copy');
	});

	it('offers no fixtures, retired or used commands, by category with Other last', () => {
		const layout: PathBarConfigV3 = { version: 3, items: [{ type: 'builtinButtonGroup', preset: 'viewMode' }], customGroups: [] };
		expect(paletteCategories(commands, layout, '').map((c) => [c.name, c.commands.map((x) => x.id)])).toEqual([
			['File', ['core.file.open', 'core.file.copy']],
			['Other', ['plugin.x']]
		]);
		expect(paletteCategories(commands, layout, ' OPEN ').flatMap((c) => c.commands.map((x) => x.id))).toEqual(['core.file.open']);
		expect(paletteEmptyText('zz')).toBe('No commands match “zz”');
		expect(paletteEmptyText('')).toBe('Every command is already in both toolbars');
	});

	it.each([
		['removing the selected last item', 2, 2],
		['removing a middle item', 1, 1]
	])('%s keeps the selection index', (_name, index, selection) => {
		const layout: PathBarConfigV3 = { version: 3, items: [{ type: 'separator' }, { type: 'spacer' }, { type: 'separator' }], customGroups: [] };
		const next = removeItem(layout, index);
		expect(next.items).toHaveLength(2);
		// The page keeps the index; past the end it selects nothing.
		expect(next.items[selection]?.type ?? null).toBe(selection === 2 ? null : 'separator');
	});

	it('moves an item, drops the groups nothing names and selects its new place', () => {
		const layout: PathBarConfigV3 = {
			version: 3,
			items: [{ type: 'command', commandId: 'core.file.open' }, { type: 'spacer' }],
			customGroups: [{ type: 'dropdown', id: 'orphan', label: 'x', icon: 'i', commands: [] }]
		};
		const { layout: moved, selected } = moveItem(layout, 0, 1);
		expect(moved.items.map((i) => i.type)).toEqual(['spacer', 'command']);
		expect(moved.customGroups).toEqual([]);
		expect(selected).toBe(1);
	});

	it.each([
		['  Open  ', undefined],
		['', undefined],
		['Open here', 'Open here']
	])('the label %j of the command Open stores %j', (typed, stored) => {
		const layout: PathBarConfigV3 = { version: 3, items: [{ type: 'command', commandId: 'core.file.open', config: { showLabel: true, customLabel: 'Old' } }], customGroups: [] };
		const next = configureCommand(layout, 0, { customLabel: customLabelFor(typed, 'Open') });
		expect(next.items[0]).toEqual({ type: 'command', commandId: 'core.file.open', config: stored ? { showLabel: true, customLabel: stored } : { showLabel: true } });
		expect(JSON.stringify(next)).not.toContain('null');
	});

	it('removes config once every option is back at its default, and resolves the chevron', () => {
		const layout: PathBarConfigV3 = { version: 3, items: [{ type: 'command', commandId: 'core.view.mode', config: { showLabel: true, customIcon: 'a' } }], customGroups: [] };
		const next = configureCommand(layout, 0, { showLabel: false, customIcon: undefined });
		expect(next.items[0]).toEqual({ type: 'command', commandId: 'core.view.mode' });
		expect(resolvedShowArrow(next.items[0] as never, find('core.view.mode'))).toBe(false);
		expect(resolvedShowArrow({ config: { showArrow: true } }, find('core.view.mode'))).toBe(true);
		expect(resolvedShowArrow({}, find('core.file.open'))).toBe(true);
	});
});

describe('chips', () => {
	it.each([
		[{ type: 'command', commandId: 'core.file.open' }, { label: 'Open', icon: 'brenmoor-mono:folder', compact: true, badge: null, kind: 'Command' }],
		[{ type: 'command', commandId: 'gone.cmd', config: { showLabel: true, customLabel: '  ' } }, { label: 'gone.cmd', icon: 'brenmoor-mono:help', compact: false, title: 'gone.cmd' }],
		[{ type: 'customDropdown', groupId: 'g' }, { label: 'Tools', badge: 'Menu', kind: 'Custom Group' }],
		[{ type: 'builtinButtonGroup', preset: 'viewMode' }, { label: 'View mode', badge: 'Group', kind: 'Button group' }],
		[{ type: 'spacer' }, { label: 'Spacer', kind: 'Structural' }],
		[{ type: 'mystery' }, { label: 'Unknown', kind: 'Unknown' }]
	])('%j', (item, expected) => {
		const layout: PathBarConfigV3 = { version: 3, items: [], customGroups: [{ type: 'dropdown', id: 'g', label: 'Tools', icon: '', commands: [] }] };
		expect(itemView(layout, item as never, find)).toMatchObject(expected);
	});
});
