import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import { dndItem, dndList } from 'brenmoor-ui';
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

async function restoredRuntime() {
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
	return runtime;
}

describe('LayoutWorkbench', { timeout: 20_000 }, () => {
	it('draws the restored center and turns tab gestures into center changes', async () => {
		const runtime = await restoredRuntime();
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

	// The lists of the window's panels and pickers (a Relation's selected items, Details columns,
	// favourites) show where a dragged item will land by the bar of the window's one indicator.
	it('draws the drop bar of a drag over a list of the window, and takes it away on the drop', async () => {
		const runtime = await restoredRuntime();
		const { container } = render(LayoutWorkbench, { runtime: runtime.view({ openMenu: () => {} }) });
		await vi.waitFor(() => expect(container.querySelectorAll('[data-center-tab]')).toHaveLength(1));

		const list = document.createElement('ul');
		const [a, b] = ['a', 'b'].map((id) => {
			const item = document.createElement('li');
			item.textContent = id;
			list.append(item);
			return item;
		});
		document.body.append(list);
		const moved = vi.fn();
		const detach = [dndList({ id: 'probe', onReorder: moved })(list), dndItem({ id: 'a' })(a), dndItem({ id: 'b' })(b)];
		// jsdom has no layout: the pointer is over the first item wherever it is.
		const own = Object.getOwnPropertyDescriptor(document, 'elementsFromPoint');
		Object.defineProperty(document, 'elementsFromPoint', { configurable: true, value: () => [a, list] });
		try {
			await fireEvent.mouseDown(b, { button: 0, clientX: 5, clientY: 20 });
			await fireEvent.mouseMove(document, { clientX: 5, clientY: -10 });
			await vi.waitFor(() => expect(document.querySelector('.dnd-indicator')).not.toBeNull());
			await fireEvent.mouseUp(document, { clientX: 5, clientY: -10 });
			await tick();
			expect(moved).toHaveBeenCalledWith(1, 0);
			expect(document.querySelector('.dnd-indicator')).toBeNull();
		} finally {
			if (own) Object.defineProperty(document, 'elementsFromPoint', own);
			else delete (document as { elementsFromPoint?: unknown }).elementsFromPoint;
			for (const undo of detach) (undo as () => void)?.();
			list.remove();
		}
	});
});
