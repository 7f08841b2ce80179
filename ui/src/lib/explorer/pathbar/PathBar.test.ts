import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import PathBar from './PathBar.svelte';
import type { PathBarCommandView, PathBarHost } from './path-bar-host';
import type { PathBarConfigV3 } from './pathbar-config';

globalThis.ResizeObserver ??= class {
	observe() {}
	unobserve() {}
	disconnect() {}
} as unknown as typeof ResizeObserver;

afterEach(cleanup);

const view = (id: string, label: string, extra: Partial<PathBarCommandView> = {}): PathBarCommandView => ({
	id,
	label,
	icon: 'tabler:star',
	isAvailable: true,
	isDisabled: false,
	isActive: false,
	priority: 10,
	fixed: false,
	hasChildren: false,
	hasSubToolbar: false,
	execute: vi.fn(),
	childMenu: () => [],
	...extra
});

function setup(config: PathBarConfigV3, commands: Record<string, PathBarCommandView>, paneExtra: Record<string, unknown> = {}) {
	const menus: MenuItem[][] = [];
	const saved: PathBarConfigV3[] = [];
	const host: PathBarHost = {
		command: (id) => commands[id],
		config,
		saveConfig: async (c) => void saved.push(c),
		resolveDirectory: async (p) => p,
		alert: vi.fn(),
		openInNewTab: vi.fn(),
		editPathBar: vi.fn(),
		folderSources: () => ({}),
		openMenu: (items) => void menus.push(items)
	};
	const nav = {
		currentPath: '/srv/a',
		canBack: false,
		canForward: false,
		canUp: true,
		navigateTo: vi.fn(async () => {}),
		back: vi.fn(async () => {}),
		forward: vi.fn(async () => {}),
		up: vi.fn(async () => {}),
		refresh: vi.fn(async () => {})
	};
	const pane = { currentPath: '/srv/a', navigation: nav, ...paneExtra };
	const result = render(PathBar, { pane, host });
	return { ...result, host, nav, menus, saved };
}

const labels = (items: MenuItem[]) => items.map((i) => (i.type === 'separator' ? '-' : 'label' in i ? i.label : i.type));

describe('PathBar', () => {
	const config: PathBarConfigV3 = {
		version: 3,
		items: [
			{ type: 'command', commandId: 'core.file.new', config: { showLabel: true, customLabel: '  New thing  ' } },
			{ type: 'command', commandId: 'plugin.gone' },
			{ type: 'command', commandId: 'core.view.mode' },
			{ type: 'customDropdown', groupId: 'dropdown-1' }
		],
		customGroups: [{ type: 'dropdown', id: 'dropdown-1', label: 'Tools', icon: 'tabler:tool', commands: ['core.file.new'] }]
	};
	const commands = { 'core.file.new': view('core.file.new', 'New File'), 'core.view.mode': view('core.view.mode', 'View mode') };

	it('draws the fixtures, the crumbs and the known zone items; an unknown command is skipped', () => {
		const { container } = setup(config, commands);
		expect([...container.querySelectorAll('[data-pathbar-item]')].map((e) => e.getAttribute('data-pathbar-item'))).toEqual([
			'cmd:core.nav.back',
			'cmd:core.nav.up',
			'breadcrumb',
			'cmd:core.file.new',
			'cmd:core.view.mode',
			'dropdown:dropdown-1'
		]);
		expect(screen.getByRole('button', { name: 'New thing' }).textContent?.trim()).toBe('New thing');
	});

	it('a typed path asked before the bar was drawn opens its field once drawn; one asked earlier and taken does not', async () => {
		for (const [pending, editing] of [
			[true, true],
			[false, false]
		]) {
			const { unmount } = setup(config, commands, { typedPathRequest: 1, takePendingTypedPath: () => pending });
			await Promise.resolve();
			const field = document.querySelector<HTMLInputElement>('.pathbar input');
			expect(field !== null, `pending ${pending}`).toBe(editing);
			if (field) expect(field.value).toBe('/srv/a');
			unmount();
		}
	});

	it('Up runs the navigation; right-click offers Edit Path Bar on a fixture, Show as and Remove on a zone item', async () => {
		const { nav, menus, saved, host } = setup(config, commands);
		await fireEvent.click(screen.getByRole('button', { name: 'Go Up' }));
		expect(nav.up).toHaveBeenCalledOnce();

		await fireEvent.contextMenu(screen.getByRole('button', { name: 'Go Up' }));
		expect(labels(menus.at(-1)!)).toEqual(['Edit Path Bar']);

		await fireEvent.contextMenu(screen.getByRole('button', { name: 'View mode' }));
		expect(labels(menus.at(-1)!)).toEqual(['Edit Path Bar', 'Show as group', '-', 'Remove']);
		const showAs = menus.at(-1)![1] as Extract<MenuItem, { type: 'action' }>;
		await showAs.action?.();
		expect(saved.at(-1)!.items[2]).toEqual({ type: 'builtinButtonGroup', preset: 'viewMode', alternate: 'command:core.view.mode' });

		await fireEvent.contextMenu(screen.getByRole('button', { name: 'Tools' }));
		const remove = menus.at(-1)!.at(-1) as Extract<MenuItem, { type: 'action' }>;
		await remove.action?.();
		expect(saved.at(-1)).toEqual({ version: 3, items: config.items.slice(0, 3), customGroups: [] });
		expect(host.editPathBar).not.toHaveBeenCalled();
	});

	it('a middle click on Up opens the parent in a new tab', async () => {
		const { host } = setup(config, commands);
		await fireEvent(screen.getByRole('button', { name: 'Go Up' }), new MouseEvent('auxclick', { button: 1, bubbles: true }));
		expect(host.openInNewTab).toHaveBeenCalledWith('/srv');
	});
});
