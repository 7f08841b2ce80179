import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { createLayoutRuntime } from '../layout-runtime';
import { fakeRegistry } from '../testing/fakes';
import LayoutWorkbench from './LayoutWorkbench.svelte';

/** A core that keeps Layouts and the dock arrangement in memory. */
function memoryCore() {
	const rows = new Map<string, { snapshotJson: string; [k: string]: unknown }>();
	let active: string | null = null;
	return vi.fn(async (name: string, args: Record<string, any> = {}) => {
		switch (name) {
			case 'list_work_environment_catalog_cmd':
				return { activeLayoutId: active, layouts: [...rows.values()].map(({ snapshotJson: _, ...r }) => r) };
			case 'get_layout_snapshot_cmd':
				return rows.get(args.layoutId)?.snapshotJson ?? null;
			case 'commit_layout_cmd':
				if (args.commit.upsert) rows.set(args.commit.upsert.id, args.commit.upsert);
				if (args.commit.activeLayoutId) active = args.commit.activeLayoutId;
				return null;
			case 'get_dock_arrangement_cmd':
				return null;
			default:
				return null;
		}
	});
}

const events = { emit: () => {}, on: () => ({ unsubscribe() {} }), requestLayoutSettled: () => {} };

// jsdom has no layout; the dock column only needs the observer to exist.
globalThis.ResizeObserver ??= class {
	observe() {}
	unobserve() {}
	disconnect() {}
} as never;

afterEach(() => cleanup());

describe('LayoutWorkbench', { timeout: 20_000 }, () => {
	it('draws the restored center and turns tab gestures into center changes', async () => {
		const runtime = createLayoutRuntime({
			invoke: memoryCore() as never,
			events,
			registry: fakeRegistry([{ id: 'quorex.module.navigator', name: 'Navigator', allowedPositions: ['left', 'right', 'bottom'] }]),
			storageReady: async () => {},
			systemPaths: () => ({ home: '/home/u' }),
			document: undefined
		});
		runtime.modules.init();
		await runtime.modules.ready();
		expect(await runtime.layouts.restoreActive()).toBe(true);
		const menus: { items: any[] }[] = [];
		const { container } = render(LayoutWorkbench, {
			runtime: runtime.view({ openMenu: (items) => void menus.push({ items }) })
		});
		// The tab bar's code loads once the chrome shows.
		await vi.waitFor(() => expect(container.querySelectorAll('[data-center-tab]')).toHaveLength(1));
		expect(container.querySelector('[data-pane-path]')?.getAttribute('data-pane-path')).toBe('/home/u');
		expect(container.querySelector('[data-module-panel="left"]')).not.toBeNull();
		expect(container.querySelector('[data-module-panel="bottom"]')).toBeNull();

		await fireEvent.click(container.querySelector('[data-center-new-tab]')!);
		await tick();
		expect(container.querySelectorAll('[data-center-tab]')).toHaveLength(2);

		// jsdom measures every box as 0 by 0, which no split fits.
		runtime.center.setGroupMeasuredSize(runtime.center.activeGroup.id, { width: 1000, height: 800 });
		const second = container.querySelectorAll('[data-center-tab]')[1];
		await fireEvent.contextMenu(second);
		const split = menus[0].items.find((i) => i.id === 'move-to-new-group');
		split.items.find((i: any) => i.id === 'split-right').action();
		await tick();
		expect(container.querySelectorAll('[data-center-group]')).toHaveLength(2);
		expect(container.querySelector('[role="separator"][aria-label="Resize tab groups"]')?.getAttribute('aria-valuenow')).toBe('50');

		const groups = runtime.center.groups;
		expect(groups.map((g) => g.tabIds.length)).toEqual([1, 1]);
		await vi.waitFor(() => expect(runtime.layouts.activeLayout!.snapshot!.root.kind).toBe('branch'));
	});
});
