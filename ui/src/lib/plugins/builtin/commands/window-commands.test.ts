import { describe, expect, it, vi } from 'vitest';
import { ConfigManager } from '$lib/config/config-manager.svelte';
import { panelCommandProvider } from './panel-commands';
import { tabCommandProvider } from './tab-commands';
import { windowCommandProvider } from './window-commands';
import { fakeHost, fakePane } from './test-support';
import type { BuiltinCommandProvider } from './types';
import type { DockSide, TabCenter } from './host';

const runner = (provider: BuiltinCommandProvider) => async (id: string) => {
	const command = provider.commands.find((c) => c.id === id)!;
	if (command.disabled?.({} as never)) return 'disabled';
	await command.action({} as never);
};

function tabs(ids: string[], active: string | undefined, splittable = true) {
	const center: TabCenter & { active: string | undefined } = {
		active,
		get activeTabId() {
			return center.active;
		},
		activeGroup: { id: 'g1', tabIds: ids },
		createTab: vi.fn(),
		requestCloseTab: vi.fn(async () => true),
		duplicateTab: vi.fn(async () => undefined),
		switchToTab: vi.fn((id: string) => void (center.active = id)),
		canSplitGroup: () => splittable,
		moveCenterTabToNewGroup: vi.fn()
	};
	const host = fakeHost(fakePane([]));
	host.tabs = center;
	return { center, run: runner(tabCommandProvider(host)) };
}

describe('tab commands', () => {
	it.each([
		['the last, Next', ['a', 'b', 'c'], 'c', 'core.tab.next', 'a'],
		['the first, Previous', ['a', 'b', 'c'], 'a', 'core.tab.previous', 'c'],
		['a middle one, Next', ['a', 'b', 'c'], 'b', 'core.tab.next', 'c'],
		['the only tab, Next', ['a'], 'a', 'core.tab.next', 'a'],
		['a tab outside the group, Next', ['a', 'b'], 'x', 'core.tab.next', 'x'],
		['three tabs, Switch to Tab 2', ['a', 'b', 'c'], 'a', 'core.tab.switch.2', 'b'],
		['three tabs, Switch to Tab 5', ['a', 'b', 'c'], 'a', 'core.tab.switch.5', 'a']
	])('from %s activates the expected tab', async (_name, ids, active, id, expected) => {
		const t = tabs(ids, active);
		await t.run(id);
		expect(t.center.active).toBe(expected);
	});

	it('moves the active tab to a new group only when the group has another tab and the tree allows the split', async () => {
		expect(await tabs(['a'], 'a').run('core.tab.move-to-new-group.left')).toBe('disabled');
		expect(await tabs(['a', 'b'], 'a', false).run('core.tab.move-to-new-group.below')).toBe('disabled');
		const t = tabs(['a', 'b'], 'b');
		await t.run('core.tab.move-to-new-group.above');
		expect(t.center.moveCenterTabToNewGroup).toHaveBeenCalledWith('b', 'g1', 'above');
	});
});

describe('Toggle Bottom Dock', () => {
	function docks(collapsed: boolean, modules: number) {
		const state = { collapsed, modules };
		const host = fakeHost(fakePane([]));
		host.docks = {
			isCollapsed: () => state.collapsed,
			isEmpty: () => state.modules === 0,
			addModule: vi.fn((_side: DockSide, _type: string) => void state.modules++),
			toggle: vi.fn(() => void (state.collapsed = !state.collapsed))
		};
		return { state, host, run: runner(panelCommandProvider(host)) };
	}

	it.each([
		['a collapsed empty dock opens with a terminal', true, 0, ['terminal'], { collapsed: false, modules: 1 }],
		['a collapsed dock with modules only opens', true, 2, [], { collapsed: false, modules: 2 }],
		['an open empty dock only closes', false, 0, [], { collapsed: true, modules: 0 }]
	])('%s', async (_name, collapsed, modules, added, after) => {
		const d = docks(collapsed, modules);
		await d.run('core.panel.bottom.toggle');
		expect((d.host.docks!.addModule as ReturnType<typeof vi.fn>).mock.calls.map((c) => c[1])).toEqual(added);
		expect(d.state).toEqual(after);
	});
});

describe('zoom commands', () => {
	it.each([
		['core.window.zoom-in', 2.9, 3.0],
		['core.window.zoom-out', 0.5, 0.5],
		['core.window.zoom-in', 1.0, 1.1],
		['core.window.zoom-reset', 2.5, 1.0]
	])('%s from %s gives %s, applied and saved', async (id, from, expected) => {
		const saved: number[] = [];
		const applyZoom = vi.fn();
		const config = new ConfigManager({
			invoke: (async (name: string, args?: { cfg: { appearance: { ui_zoom: number } } }) => {
				if (name === 'get_config_cmd') return { appearance: { ui_zoom: from } };
				if (name === 'set_config_cmd') saved.push(args!.cfg.appearance.ui_zoom);
				return null;
			}) as never,
			applyZoom
		});
		config.init();
		await config.ready();
		const host = fakeHost(fakePane([]));
		host.preferences = config;
		await runner(windowCommandProvider(host))(id);
		expect(config.uiZoomLevel).toBeCloseTo(expected, 10);
		expect(applyZoom).toHaveBeenLastCalledWith(config.uiZoomLevel);
		expect(saved.at(-1)).toBe(config.uiZoomLevel);
	});
});
