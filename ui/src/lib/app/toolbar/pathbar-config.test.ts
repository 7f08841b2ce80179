// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readPathBarConfig, usedPathBarCommandIds, type PathBarConfigV3 } from './pathbar-config';

const EMPTY: PathBarConfigV3 = { version: 3, items: [], customGroups: [] };
const group = (id: string, commands: unknown[], extra: Record<string, unknown> = {}) => ({
	type: 'dropdown',
	id,
	label: 'Tools',
	icon: 'wrench',
	commands,
	...extra
});

describe('reading the stored path bar', () => {
	it.each<[string, unknown]>([
		['nothing stored', undefined],
		['null', null],
		['an empty text', ''],
		['a list', [{ version: 3 }]],
		['version 2', { version: 2, items: [{ type: 'command', commandId: 'core.file.new' }], customGroups: [] }],
		['version "3" as text', { version: '3', items: [{ type: 'command', commandId: 'core.file.new' }] }]
	])('%s reads as the empty layout', (_, stored) => {
		expect(readPathBarConfig(stored)).toEqual(EMPTY);
	});

	it('reads items and groups that are not lists as empty', () => {
		expect(readPathBarConfig({ version: 3, items: { 0: 'x' }, customGroups: 'none' })).toEqual(EMPTY);
	});

	it.each<[string, unknown[], unknown[]]>([
		['a fixture', [{ type: 'command', commandId: 'core.nav.back' }], []],
		['a shell command', [{ type: 'command', commandId: 'core.settings.open' }], []],
		['a retired command', [{ type: 'command', commandId: 'core.layout.quad' }, { type: 'command', commandId: 'core.toolbar.settings' }], []],
		[
			'a second item for one command (first kept with its fields)',
			[
				{ type: 'command', commandId: 'core.view.mode', alternate: 'builtin:viewMode', config: { showLabel: true } },
				{ type: 'command', commandId: 'core.view.mode', config: { showLabel: false } }
			],
			[{ type: 'command', commandId: 'core.view.mode', alternate: 'builtin:viewMode', config: { showLabel: true } }]
		],
		[
			'the view-mode group after the view-mode command',
			[{ type: 'command', commandId: 'core.view.mode' }, { type: 'builtinButtonGroup', preset: 'viewMode' }],
			[{ type: 'command', commandId: 'core.view.mode' }]
		],
		[
			'the view-mode command after the group, and a second group',
			[
				{ type: 'builtinButtonGroup', preset: 'viewMode', alternate: 'command:core.view.mode' },
				{ type: 'command', commandId: 'core.view.mode' },
				{ type: 'builtinButtonGroup', preset: 'viewMode' }
			],
			[{ type: 'builtinButtonGroup', preset: 'viewMode', alternate: 'command:core.view.mode' }]
		],
		[
			'unknown kinds, other presets, entries without a command id',
			[{ type: 'breadcrumb' }, { type: 'builtinButtonGroup', preset: 'zoom' }, { type: 'command' }, 'separator', null, { type: 'spacer' }],
			[{ type: 'spacer' }]
		],
		['separators and spacers, any number', [{ type: 'separator' }, { type: 'separator' }, { type: 'spacer' }], [{ type: 'separator' }, { type: 'separator' }, { type: 'spacer' }]]
	])('drops %s', (_, items, kept) => {
		expect(readPathBarConfig({ version: 3, items, customGroups: [] })).toEqual({ version: 3, items: kept, customGroups: [] });
	});

	it('counts nulls and wrongly typed options as absent', () => {
		const read = readPathBarConfig({
			version: 3,
			items: [{ type: 'command', commandId: 'core.file.new', alternate: null, config: { showLabel: null, customIcon: 'plus', customLabel: 7, showArrow: false } }],
			customGroups: []
		});
		expect(read.items).toEqual([{ type: 'command', commandId: 'core.file.new', config: { customIcon: 'plus', showArrow: false } }]);
	});

	it('keeps a dropdown with its group filtered, and only the groups its items name, in item order', () => {
		const read = readPathBarConfig({
			version: 3,
			items: [
				{ type: 'command', commandId: 'core.file.new' },
				{ type: 'customDropdown', groupId: 'dropdown-b' },
				{ type: 'customDropdown', groupId: 'dropdown-missing' },
				{ type: 'customDropdown', groupId: 'dropdown-a', extra: 1 }
			],
			customGroups: [
				group('dropdown-a', ['core.view.sortFilter', 'core.edit.copy', 'core.file.new', 'core.nav.up']),
				group('dropdown-unused', ['core.edit.paste']),
				{ ...group('dropdown-x', []), type: 'folder' },
				group('dropdown-b', ['core.edit.copy', 'core.edit.copy', 42], { showLabel: true, showLabelExtra: null })
			]
		});
		expect(read.items).toEqual([
			{ type: 'command', commandId: 'core.file.new' },
			{ type: 'customDropdown', groupId: 'dropdown-b' },
			{ type: 'customDropdown', groupId: 'dropdown-a' }
		]);
		expect(read.customGroups).toEqual([
			{ type: 'dropdown', id: 'dropdown-b', label: 'Tools', icon: 'wrench', commands: ['core.edit.copy'], showLabel: true },
			{ type: 'dropdown', id: 'dropdown-a', label: 'Tools', icon: 'wrench', commands: [] }
		]);
		expect([...usedPathBarCommandIds(read)]).toEqual(['core.file.new', 'core.edit.copy']);
	});

	it('keeps a new dropdown whose group has no commands yet', () => {
		const stored = { version: 3, items: [{ type: 'customDropdown', groupId: 'dropdown-1' }], customGroups: [group('dropdown-1', [], { label: 'New Dropdown' })] };
		expect(readPathBarConfig(stored)).toEqual(stored);
	});

	it('a group of type other than dropdown is not looked up', () => {
		const read = readPathBarConfig({ version: 3, items: [{ type: 'customDropdown', groupId: 'g' }], customGroups: [{ ...group('g', ['a']), type: 'menu' }] });
		expect(read).toEqual(EMPTY);
	});

	it('a second dropdown on the same group is dropped, so no command shows twice', () => {
		const read = readPathBarConfig({
			version: 3,
			items: [{ type: 'customDropdown', groupId: 'g' }, { type: 'customDropdown', groupId: 'g' }],
			customGroups: [group('g', ['core.edit.copy'])]
		});
		expect(read.items).toHaveLength(1);
		expect(read.customGroups.map((g) => g.id)).toEqual(['g']);
	});

	it('the view-mode group counts core.view.mode as used', () => {
		const read = readPathBarConfig({ version: 3, items: [{ type: 'builtinButtonGroup', preset: 'viewMode' }], customGroups: [] });
		expect(usedPathBarCommandIds(read).has('core.view.mode')).toBe(true);
	});

	it('does not share objects with the stored value', () => {
		const stored = { version: 3, items: [{ type: 'command', commandId: 'a', config: { showLabel: true } }], customGroups: [] };
		const read = readPathBarConfig(stored);
		(read.items[0] as { config: { showLabel: boolean } }).config.showLabel = false;
		expect(stored.items[0].config.showLabel).toBe(true);
	});
});
