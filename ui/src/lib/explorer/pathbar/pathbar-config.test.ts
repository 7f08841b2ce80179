// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { parentDir } from 'brenmoor-ui';
import { commitTypedPath } from './path-bar-host';
import {
	buildPickerPathBarConfig,
	buildRuntimePathBarConfig,
	parsePathBarConfigV3,
	pathBarCommandMiddleClickTarget,
	pathBarItemKey,
	pathBarSubToolbarSnapshotField,
	pathBarTourTargetId,
	removePathBarItem,
	resolvePersistedPathBarSubToolbar,
	type PathBarConfigV3
} from './pathbar-config';

const zone: PathBarConfigV3 = {
	version: 3,
	items: [
		{ type: 'command', commandId: 'core.file.new' },
		{ type: 'separator' },
		{ type: 'customDropdown', groupId: 'dropdown-1' },
		{ type: 'command', commandId: 'core.view.configure' }
	],
	customGroups: [{ type: 'dropdown', id: 'dropdown-1', label: 'Tools', icon: 'x', commands: ['core.edit.copy'] }]
};

describe('the bar as drawn', () => {
	it('puts Back, Forward, Up and the breadcrumb before the stored zone, with their keys', () => {
		const runtime = buildRuntimePathBarConfig(zone);
		expect(runtime.items.map(pathBarItemKey)).toEqual([
			'cmd:core.nav.back',
			'cmd:core.nav.forward',
			'cmd:core.nav.up',
			'breadcrumb',
			'cmd:core.file.new',
			'sep:5',
			'dropdown:dropdown-1',
			'cmd:core.view.configure'
		]);
		expect(runtime.customGroups).toBe(zone.customGroups);
	});

	it('a stored zone holding core.view.mode twice keeps the first; one holding core.nav.back drops it', () => {
		const read = parsePathBarConfigV3({
			version: 3,
			items: [
				{ type: 'command', commandId: 'core.nav.back' },
				{ type: 'command', commandId: 'core.view.mode', config: { showLabel: true } },
				{ type: 'command', commandId: 'core.view.mode' }
			],
			customGroups: []
		});
		expect(buildRuntimePathBarConfig(read).items.slice(4)).toEqual([{ type: 'command', commandId: 'core.view.mode', config: { showLabel: true } }]);
	});

	it('the picker bar is fixed and has Refresh', () => {
		expect(buildPickerPathBarConfig().items.map(pathBarItemKey)).toEqual(['cmd:core.nav.back', 'cmd:core.nav.forward', 'cmd:core.nav.up', 'cmd:core.nav.refresh', 'breadcrumb']);
	});

	it('Remove takes the item out, and a dropdown its group with it', () => {
		expect(removePathBarItem(zone, 2)).toEqual({ version: 3, items: [zone.items[0], zone.items[1], zone.items[3]], customGroups: [] });
		expect(removePathBarItem(zone, 0)?.customGroups).toEqual(zone.customGroups);
		expect(removePathBarItem(zone, 9)).toBeUndefined();
	});
});

describe('sub-toolbars', () => {
	it.each<[string, unknown, { activeId: string | null; touched: boolean }]>([
		['absent', undefined, { activeId: null, touched: false }],
		['null', null, { activeId: null, touched: true }],
		['retired', 'core.view.sortFilter', { activeId: null, touched: true }],
		['the search', 'core.search', { activeId: null, touched: true }],
		['a custom id', 'custom:x', { activeId: null, touched: true }],
		['a command in the zone', 'core.view.configure', { activeId: 'core.view.configure', touched: true }],
		['a command not in the zone', 'core.edit.copy', { activeId: null, touched: true }],
		['not text', 7, { activeId: null, touched: true }]
	])('a snapshot value %s', (_, value, expected) => {
		expect(resolvePersistedPathBarSubToolbar(value, zone)).toEqual(expected);
	});

	it('an untouched pane leaves the field out', () => {
		expect([pathBarSubToolbarSnapshotField('a', false), pathBarSubToolbarSnapshotField(null, true), pathBarSubToolbarSnapshotField('a', true)]).toEqual([undefined, null, 'a']);
	});
});

it('tour anchors and middle clicks', () => {
	expect([pathBarTourTargetId('core.view.mode'), pathBarTourTargetId('core.search'), pathBarTourTargetId('toString')]).toEqual(['pathbar-view-mode', 'pathbar-search', undefined]);
	const nav = { currentPath: '/a/b', canBack: true, canUp: true, previousPath: '/x' };
	expect(pathBarCommandMiddleClickTarget('core.nav.back', nav, parentDir)).toBe('/x');
	expect(pathBarCommandMiddleClickTarget('core.nav.up', nav, parentDir)).toBe('/a');
	expect(pathBarCommandMiddleClickTarget('core.nav.back', { ...nav, canBack: false, previousPath: undefined }, parentDir)).toBeUndefined();
	expect(pathBarCommandMiddleClickTarget('core.nav.forward', nav, parentDir)).toBeUndefined();
});

describe('typing a path', () => {
	const setup = (answer: (p: string) => Promise<string>) => {
		const host = { resolveDirectory: vi.fn(answer), alert: vi.fn() };
		const navigate = vi.fn();
		return { host, navigate };
	};

	it('a blank text does nothing', async () => {
		const { host, navigate } = setup(async (p) => p);
		await commitTypedPath('   ', '/a', host, navigate);
		expect(host.resolveDirectory).not.toHaveBeenCalled();
		expect(navigate).not.toHaveBeenCalled();
	});

	it('a failure shows "Invalid path" with the core\'s text, the pane stays and the text is refused', async () => {
		const { host, navigate } = setup(async () => {
			throw 'Not a directory: /etc/hosts';
		});
		await expect(commitTypedPath(' /etc/hosts ', '/a', host, navigate)).resolves.toBe(false);
		expect(host.resolveDirectory).toHaveBeenCalledWith('/etc/hosts');
		expect(host.alert).toHaveBeenCalledWith('Invalid path', 'Not a directory: /etc/hosts');
		expect(navigate).not.toHaveBeenCalled();
	});

	it('the current folder with different case changes nothing on a backslash path; another folder navigates', async () => {
		const { host, navigate } = setup(async (p) => p);
		await commitTypedPath('c:\\users\\ME', 'C:\\Users\\me', host, navigate);
		expect(navigate).not.toHaveBeenCalled();
		await commitTypedPath('/srv/b', '/srv/a', host, navigate);
		expect(navigate).toHaveBeenCalledWith('/srv/b');
	});
});
