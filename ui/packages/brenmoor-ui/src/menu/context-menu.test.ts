import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ContextMenuHost from './ContextMenuHost.svelte';
import { contextMenu, ContextMenuManager } from './context-menu.svelte';
import { moveActive, navigableKeys, rootMenuPosition, childMenuPosition } from './menu-navigation';
import type { MenuItem } from './types';

afterEach(() => {
	cleanup();
	vi.useRealTimers();
	document.body.innerHTML = '';
});

async function settle() {
	flushSync();
	await tick();
	await tick();
}

function setup(items: MenuItem[] | (() => MenuItem[])) {
	const api = new ContextMenuManager();
	render(ContextMenuHost, { props: { api } });
	api.open(items, 10, 10);
	return api;
}

const focused = () => (document.activeElement as HTMLElement | null)?.dataset.menuKey;

describe('menu navigation', () => {
	const items: MenuItem[] = [
		{ type: 'action', id: 'a', label: 'A', disabled: true },
		{ type: 'separator' },
		{ type: 'boolean', id: 'b', label: 'B', value: false },
		{ type: 'group', items: [{ type: 'action', id: 'x', label: 'X' }, { type: 'action', id: 'y', label: 'Y', disabled: true }] },
		{ type: 'submenu', id: 's', label: 'S', items: [] }
	];

	it('visits enabled rows and group buttons in place', () => {
		expect(navigableKeys(items)).toEqual(['b', 'g3:x', 's']);
	});

	it.each([
		[null, 'ArrowDown', 'b'],
		[null, 'ArrowUp', 's'],
		['s', 'ArrowDown', 'b'],
		['b', 'ArrowUp', 's'],
		['g3:x', 'Home', 'b'],
		['b', 'End', 's']
	])('from %s, %s goes to %s', (current, key, expected) => {
		expect(moveActive(navigableKeys(items), current, key)).toBe(expected);
	});

	it('does nothing when only disabled rows exist', () => {
		expect(moveActive(navigableKeys([{ type: 'action', id: 'a', label: 'A', disabled: true }]), null, 'ArrowDown')).toBeNull();
	});

	it('keeps panels 8px inside the window', () => {
		const vp = { width: 800, height: 600 };
		expect(rootMenuPosition(790, 590, { width: 220, height: 100 }, vp, 'start', 'bottom')).toEqual({ left: 572, top: 492 });
		expect(rootMenuPosition(300, 300, { width: 220, height: 100 }, vp, 'end', 'top')).toEqual({ left: 80, top: 200 });
		expect(childMenuPosition({ left: 500, right: 700, top: 50 }, { width: 220, height: 100 }, vp)).toEqual({ left: 274, top: 50 });
		expect(childMenuPosition({ left: 10, right: 200, top: 50 }, { width: 220, height: 100 }, vp)).toEqual({ left: 206, top: 50 });
	});
});

describe('ContextMenuHost', () => {
	it('Down then Enter runs the action after the menu closes', async () => {
		const order: string[] = [];
		const api = setup([{ type: 'action', id: 'go', label: 'Go', action: () => void order.push(api.state ? 'open' : 'closed') }]);
		await settle();
		await fireEvent.keyDown(window, { key: 'ArrowDown' });
		await settle();
		expect(focused()).toBe('go');
		await fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
		await settle();
		expect(order).toEqual(['closed']);
		expect(document.querySelector('[role=menu]')).toBeNull();
	});

	it('Enter with the focus still in the list behind is the menu\'s: it highlights the first row, then runs it, and never reaches the list', async () => {
		const ran = vi.fn();
		const behind = vi.fn();
		window.addEventListener('keydown', behind);
		const list = document.body.appendChild(document.createElement('div'));
		list.tabIndex = 0;
		list.focus();
		setup([{ type: 'action', id: 'go', label: 'Go', action: ran }]);
		await settle();
		await fireEvent.keyDown(list, { key: 'Enter' });
		await settle();
		expect(focused()).toBe('go');
		expect(ran).not.toHaveBeenCalled();
		await fireEvent.keyDown(window, { key: 'Enter' });
		await settle();
		expect(ran).toHaveBeenCalledTimes(1);
		expect(behind.mock.calls.filter(([event]) => !(event as KeyboardEvent).defaultPrevented)).toEqual([]);
		window.removeEventListener('keydown', behind);
	});

	it('a boolean row with preventClose stays open and shows the new value', async () => {
		let value = false;
		const onchange = vi.fn(async (v: boolean) => void (value = v));
		const api = setup(() => [{ type: 'boolean', id: 'b', label: 'B', value, onchange, preventClose: true }]);
		await settle();
		await fireEvent.click(document.querySelector('[data-menu-key=b]')!);
		await settle();
		expect(onchange).toHaveBeenCalledWith(true);
		expect(api.state).not.toBeNull();
		expect(document.querySelector('[data-menu-key=b]')!.getAttribute('aria-checked')).toBe('true');
	});

	it('Right opens a submenu and focuses its first row; Left returns focus to the submenu row', async () => {
		setup([
			{ type: 'submenu', id: 'more', label: 'More', items: [{ type: 'action', id: 'inner', label: 'Inner' }] }
		]);
		await settle();
		await fireEvent.keyDown(window, { key: 'ArrowDown' });
		await settle();
		await fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
		await settle();
		await settle();
		expect(document.querySelectorAll('[role=menu]')).toHaveLength(2);
		expect(document.querySelector('[data-menu-depth="1"]')!.id).toMatch(/-panel-1$/);
		expect(focused()).toBe('inner');
		await fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' });
		await settle();
		expect(document.querySelectorAll('[role=menu]')).toHaveLength(1);
		expect(focused()).toBe('more');
	});

	it('opens a hovered submenu only after 150ms', async () => {
		vi.useFakeTimers();
		setup([
			{ type: 'submenu', id: 'more', label: 'More', items: [{ type: 'action', id: 'inner', label: 'Inner' }] },
			{ type: 'action', id: 'plain', label: 'Plain' }
		]);
		await settle();
		const row = document.querySelector('[data-menu-key=more]')!;
		await fireEvent.pointerEnter(row);
		vi.advanceTimersByTime(100);
		await fireEvent.pointerLeave(row);
		await fireEvent.pointerEnter(document.querySelector('[data-menu-key=plain]')!);
		vi.advanceTimersByTime(200);
		await settle();
		expect(document.querySelectorAll('[role=menu]')).toHaveLength(1);
		await fireEvent.pointerEnter(row);
		vi.advanceTimersByTime(150);
		await settle();
		expect(document.querySelectorAll('[role=menu]')).toHaveLength(2);
		// Moving from the row into the child within 150ms keeps it open.
		await fireEvent.pointerLeave(row);
		vi.advanceTimersByTime(100);
		await fireEvent.pointerEnter(document.querySelector('[data-menu-depth="1"]')!);
		vi.advanceTimersByTime(300);
		await settle();
		expect(document.querySelectorAll('[role=menu]')).toHaveLength(2);
	});

	it.each([
		['Escape', 'list'],
		['an action that puts the focus in a field', 'field']
	])('closed by %s, the menu leaves the focus on the %s', async (how, expected) => {
		const list = document.body.appendChild(document.createElement('div'));
		list.id = 'list';
		list.tabIndex = 0;
		const field = document.body.appendChild(document.createElement('input'));
		field.id = 'field';
		list.focus();
		setup([{ type: 'action', id: 'go', label: 'Go', action: () => field.focus() }]);
		await settle();
		await fireEvent.keyDown(window, { key: 'ArrowDown' });
		await settle();
		expect(focused()).toBe('go');
		await fireEvent.keyDown(document.activeElement!, { key: how === 'Escape' ? 'Escape' : 'Enter' });
		await settle();
		expect(document.activeElement?.id).toBe(expected);
	});

	it('Escape closes, and a press on the backdrop closes and calls onClose', async () => {
		const api = new ContextMenuManager();
		render(ContextMenuHost, { props: { api } });
		const onClose = vi.fn();
		api.open([{ type: 'action', id: 'a', label: 'A' }], 0, 0, { onClose });
		await settle();
		await fireEvent.keyDown(window, { key: 'Escape' });
		expect(api.state).toBeNull();
		expect(onClose).toHaveBeenCalledOnce();
		api.open([{ type: 'action', id: 'a', label: 'A' }], 0, 0, { onClose });
		await settle();
		await fireEvent.mouseDown(document.querySelector('.qrx-context-menu-backdrop')!);
		expect(onClose).toHaveBeenCalledTimes(2);
	});
});

describe('contextMenu attachment', () => {
	it('suppresses the browser menu and opens nothing for an empty list', () => {
		const api = new ContextMenuManager();
		const el = document.createElement('div');
		const detach = contextMenu({ api, items: () => [] })(el) as () => void;
		const event = new MouseEvent('contextmenu', { cancelable: true, bubbles: true });
		el.dispatchEvent(event);
		expect(event.defaultPrevented).toBe(true);
		expect(api.state).toBeNull();
		detach();
		contextMenu({ api, items: [{ type: 'action', id: 'a', label: 'A' }] })(el);
		el.dispatchEvent(new MouseEvent('contextmenu', { clientX: 5, clientY: 6, cancelable: true }));
		expect(api.state).toMatchObject({ x: 5, y: 6, trigger: el, ariaLabel: 'Context menu' });
	});
});

describe('MenuPanelStack', () => {
	it('after a refresh the root has no active row, children keep theirs, vanished submenus close', async () => {
		const { MenuPanelStack } = await import('./menu-panels.svelte');
		const api = new ContextMenuManager();
		let withSub = true;
		const inner: MenuItem[] = [{ type: 'action', id: 'i1', label: 'I1' }];
		const items = (): MenuItem[] => [
			{ type: 'action', id: 'a', label: 'A' },
			...(withSub ? [{ type: 'submenu' as const, id: 's', label: 'S', items: inner }] : [])
		];
		api.open(items, 0, 0);
		const stack = new MenuPanelStack(api);
		stack.reset(items);
		stack.openChild(0, 's', inner, null);
		stack.active[0] = 'a';
		stack.active[1] = 'i1';
		api.bumpTick();
		stack.refresh();
		expect(stack.active).toEqual([null, 'i1']);
		withSub = false;
		api.bumpTick();
		stack.refresh();
		expect(stack.panels).toHaveLength(1);
	});
});
