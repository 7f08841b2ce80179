import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DndManager, type DndEngine, type DndEnvironment } from './dnd-manager.svelte';
import { dndItem, dndList } from './attachments';
import type { DndListOptions } from './types';

// A small page: lists of 100×20 items stacked 4px apart, with rectangles the fake layout answers.
const rects = new WeakMap<Element, DOMRect>();
const rect = (left: number, top: number, width: number, height: number) =>
	({ left, top, width, height, right: left + width, bottom: top + height, x: left, y: top, toJSON() {} }) as DOMRect;
const place = (el: Element, left: number, top: number, width: number, height: number) => rects.set(el, rect(left, top, width, height));

function elementsFromPoint(x: number, y: number): Element[] {
	return [...document.body.querySelectorAll('*')]
		.filter((el) => {
			const r = rects.get(el);
			return r && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
		})
		.reverse();
}

let manager: DndManager;
const detach: (() => void)[] = [];
const frames: (() => void)[] = [];
const hideTooltip = vi.fn();

const environment = (extra: Partial<DndEnvironment> = {}): DndEnvironment => ({ document, elementsFromPoint, hideTooltip, requestFrame: (cb) => frames.push(cb), ...extra });

// The drag's code is in, as it is once the window's first rows are drawn.
beforeEach(async () => {
	vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
		return rects.get(this) ?? rect(0, 0, 0, 0);
	});
	manager = new DndManager(environment());
	await manager.loadEngine();
});
afterEach(() => {
	manager.reset();
	detach.splice(0).forEach((d) => d());
	document.body.replaceChildren();
	vi.restoreAllMocks();
	vi.useRealTimers();
	hideTooltip.mockClear();
	frames.length = 0;
});

function list(options: DndListOptions, ids: string[], left = 0, html = (id: string) => id) {
	const el = document.createElement('ul');
	document.body.append(el);
	place(el, left, 0, 100, Math.max(ids.length * 24, 40));
	const off = dndList(options, manager)(el);
	if (typeof off === 'function') detach.push(off);
	const items = ids.map((id, i) => {
		const li = document.createElement('li');
		li.innerHTML = html(id);
		el.append(li);
		place(li, left, i * 24, 100, 20);
		const offItem = dndItem({ id }, manager)(li);
		if (typeof offItem === 'function') detach.push(offItem);
		return li;
	});
	return { el, items };
}

const mouse = (type: string, target: EventTarget, x: number, y: number, extra: MouseEventInit = {}) => {
	const event = new MouseEvent(type, { clientX: x, clientY: y, bubbles: true, cancelable: true, button: 0, ...extra });
	target.dispatchEvent(event);
	return event;
};
const press = (el: Element, x: number, y: number) => mouse('mousedown', el, x, y);
const moveTo = (x: number, y: number) => mouse('mousemove', document, x, y);
const release = (x: number, y: number) => mouse('mouseup', document, x, y);

describe('threshold', () => {
	it('treats 4px of travel as a click: no callback and no swallowed click', () => {
		const onReorder = vi.fn();
		const { items } = list({ id: 'a', onReorder }, ['1', '2', '3']);
		const clicked = vi.fn();
		items[0].addEventListener('click', clicked);
		press(items[0], 10, 10);
		moveTo(10, 14);
		expect(manager.isDragging).toBe(false);
		release(10, 14);
		items[0].click();
		expect(onReorder).not.toHaveBeenCalled();
		expect(clicked).toHaveBeenCalledTimes(1);
	});

	it('starts at 5px, marks the element and body, and hides tooltips', () => {
		const { items } = list({ id: 'a' }, ['1', '2']);
		press(items[0], 10, 10);
		moveTo(13, 14);
		expect(manager.isDragging).toBe(true);
		expect(items[0].classList.contains('dnd-dragging')).toBe(true);
		expect(document.body.classList.contains('dnd-active')).toBe(true);
		expect(hideTooltip).toHaveBeenCalled();
		expect(manager.ghostPosition).toEqual({ x: 3, y: 4 });
	});
});

describe('indicator model', () => {
	it('dragging the third item onto the lower half of the second is a no-op without indicator', () => {
		const onReorder = vi.fn();
		const { items } = list({ id: 'a', onReorder }, ['1', '2', '3']);
		press(items[2], 50, 58);
		moveTo(50, 38);
		expect([manager.targetListId, manager.targetIndex, manager.targetPosition]).toEqual(['a', 2, 'after']);
		expect(manager.isNoopTarget).toBe(true);
		release(50, 38);
		expect(onReorder).not.toHaveBeenCalled();
	});

	it('reorders to the insertion index after removal and draws the bar between the neighbours', () => {
		const onReorder = vi.fn();
		const { items } = list({ id: 'a', onReorder }, ['1', '2', '3', '4']);
		press(items[0], 50, 10);
		moveTo(50, 62);
		expect(manager.targetIndex).toBe(2);
		expect(manager.targetIndicatorRect).toEqual({ left: 0, top: (68 + 72) / 2 - 1.5, width: 100, height: 3 });
		release(50, 62);
		expect(onReorder).toHaveBeenCalledWith(0, 2);
	});

	it('moves an item to another list through onRemove then onReceive', () => {
		const calls: string[] = [];
		const { items } = list({ id: 'a', onRemove: (item) => calls.push(`remove ${item.id}`) }, ['1', '2']);
		list({ id: 'b', onReceive: (item, from, index) => calls.push(`receive ${item.id} from ${from} at ${index}`) }, ['x', 'y'], 200);
		press(items[1], 50, 30);
		moveTo(250, 2);
		release(250, 2);
		expect(calls).toEqual(['remove 2', 'receive 2 from a at 0']);
	});

	it('refuses a list whose acceptFrom does not name the source', () => {
		const onReceive = vi.fn();
		const { items } = list({ id: 'a' }, ['1']);
		list({ id: 'b', acceptFrom: ['c'], onReceive }, ['x'], 200);
		press(items[0], 50, 10);
		moveTo(250, 10);
		expect(manager.targetListId).toBeNull();
		expect(manager.targetIndicatorRect).toBeNull();
		release(250, 10);
		expect(onReceive).not.toHaveBeenCalled();
	});

	it.each([
		['a source-only list', { sourceOnly: true }],
		['a list whose gate refuses', { canReceive: () => false }],
		['a list without onReceive', { onReceive: undefined }]
	])('does not target %s', (_, extra) => {
		const { items } = list({ id: 'a' }, ['1']);
		const { el } = list({ id: 'b', onReceive: vi.fn(), ...extra }, ['x'], 200);
		press(items[0], 50, 10);
		moveTo(250, 10);
		expect(manager.targetListId).toBeNull();
		if ('sourceOnly' in extra) expect(el.hasAttribute('data-source-only')).toBe(true);
	});

	it('drops into an empty list at 0 with the bar on its top edge', () => {
		const onReceive = vi.fn();
		const { items } = list({ id: 'a' }, ['1']);
		list({ id: 'b', onReceive }, [], 200);
		press(items[0], 50, 10);
		moveTo(250, 30);
		expect(manager.targetIndicatorRect).toEqual({ left: 200, top: -1.5, width: 100, height: 3 });
		release(250, 30);
		expect(onReceive).toHaveBeenCalledWith({ id: '1' }, 'a', 0);
	});

	it('targets the list a data-dnd-into host names, and keeps it while the pointer stays on the host', () => {
		const onReceive = vi.fn();
		const { items } = list({ id: 'a' }, ['1']);
		const folder = document.createElement('div');
		folder.dataset.dndInto = 'inner';
		document.body.append(folder);
		place(folder, 300, 0, 100, 30);
		const inner = document.createElement('ul');
		folder.append(inner);
		place(inner, 300, 100, 100, 20);
		const off = dndList({ id: 'inner', onReceive }, manager)(inner);
		if (typeof off === 'function') detach.push(off);
		press(items[0], 50, 10);
		moveTo(350, 10);
		expect(manager.targetListId).toBe('inner');
		moveTo(350, 25);
		expect(manager.targetListId).toBe('inner');
		moveTo(350, 60);
		expect(manager.targetListId).toBeNull();
	});

	it('swallows the click that ends a drag, once', () => {
		vi.useFakeTimers();
		const { items } = list({ id: 'a', onReorder: vi.fn() }, ['1', '2']);
		const clicked = vi.fn();
		items[0].addEventListener('click', clicked);
		press(items[0], 50, 10);
		moveTo(50, 40);
		release(50, 40);
		items[0].click();
		items[0].click();
		expect(clicked).toHaveBeenCalledTimes(1);
	});
});

describe('starting a drag', () => {
	const withControls = (id: string) =>
		`<span class="grip">⋮</span><button>edit ${id}</button><span data-dnd-no-drag><i>resize</i></span><span class="text">${id}</span>`;

	it.each([
		['a button', 'button', false, false],
		['a button with allowInteractiveDrag', 'button', true, true],
		['a data-dnd-no-drag element', 'i', true, false],
		['plain text', '.text', false, true]
	])('a press on %s starts a drag: %s', (_, selector, allowInteractiveDrag, expected) => {
		const el = document.createElement('ul');
		document.body.append(el);
		place(el, 0, 0, 100, 40);
		detach.push(dndList({ id: 'a' }, manager)(el) as () => void);
		const li = document.createElement('li');
		li.innerHTML = withControls('1');
		el.append(li);
		place(li, 0, 0, 100, 20);
		detach.push(dndItem({ id: '1', allowInteractiveDrag }, manager)(li) as () => void);
		press(li.querySelector(selector)!, 10, 10);
		moveTo(10, 30);
		expect(manager.isDragging).toBe(expected);
	});

	it('only lets the drag handle start a drag when one is named, and never a disabled item', () => {
		const el = document.createElement('ul');
		document.body.append(el);
		detach.push(dndList({ id: 'a' }, manager)(el) as () => void);
		const li = document.createElement('li');
		li.innerHTML = withControls('1');
		el.append(li);
		detach.push(dndItem({ id: '1', dragHandle: '.grip' }, manager)(li) as () => void);
		press(li.querySelector('.text')!, 10, 10);
		moveTo(10, 30);
		expect(manager.isDragging).toBe(false);
		release(10, 30);
		press(li.querySelector('.grip')!, 10, 10);
		moveTo(10, 30);
		expect(manager.isDragging).toBe(true);
		release(10, 30);

		const disabled = document.createElement('li');
		el.append(disabled);
		detach.push(dndItem({ id: '2', disabled: true }, manager)(disabled) as () => void);
		expect(disabled.dataset.dndDisabled).toBe('true');
		press(disabled, 10, 10);
		moveTo(10, 30);
		expect(manager.isDragging).toBe(false);
	});
});

describe('live order', () => {
	function liveList(id: string, ids: string[], left = 0, extra: Partial<DndListOptions> = {}) {
		const calls: unknown[][] = [];
		const options: DndListOptions = {
			id,
			preview: 'live-order',
			onPreviewReorder: (from, to) => calls.push(['preview', from, to]),
			onReorderCommit: () => calls.push(['commit']),
			onReorderCancel: () => calls.push(['cancel']),
			...extra
		};
		return { ...list(options, ids, left), calls };
	}

	it('previews each move, locks the ghost to the axis and commits on drop', () => {
		const { items, calls, el } = liveList('a', ['1', '2', '3']);
		expect(el.hasAttribute('data-no-zone-indicator')).toBe(true);
		press(items[0], 50, 10);
		moveTo(90, 38);
		expect(manager.ghostPosition.x).toBe(0);
		expect(manager.targetIndicatorRect).toBeNull();
		moveTo(90, 60);
		release(90, 60);
		expect(calls).toEqual([['preview', 0, 1], ['preview', 1, 2], ['commit']]);
	});

	it('restores the starting order when Escape is pressed', () => {
		const { items, calls } = liveList('a', ['1', '2', '3']);
		press(items[0], 50, 10);
		moveTo(50, 60);
		const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
		document.dispatchEvent(escape);
		expect(calls).toEqual([['preview', 0, 2], ['cancel']]);
		expect(manager.isDragging).toBe(false);
		moveTo(50, 10);
		expect(calls).toHaveLength(2);
	});

	it('cancels when released over nothing', () => {
		const { items, calls } = liveList('a', ['1', '2'], 0, { lockGhostAxis: false });
		press(items[0], 50, 10);
		moveTo(600, 600);
		release(600, 600);
		expect(calls).toEqual([['cancel']]);
	});

	it('rolls back before an indicator-model list receives the item', () => {
		const { items, calls } = liveList('a', ['1', '2', '3'], 0, { lockGhostAxis: false });
		const received = vi.fn(() => calls.push(['receive']));
		list({ id: 'b', onReceive: received }, ['x'], 200);
		press(items[0], 50, 10);
		moveTo(50, 60);
		moveTo(250, 2);
		release(250, 2);
		expect(calls).toEqual([['preview', 0, 2], ['cancel'], ['receive']]);
		expect(received).toHaveBeenCalledWith({ id: '1' }, 'a', 0);
	});

	it('moves into another live list through onPreviewReceive and follows the element there', async () => {
		const received: unknown[] = [];
		const { items, calls } = liveList('a', ['1', '2'], 0, { lockGhostAxis: false });
		const b = liveList('b', ['x'], 200, { onPreviewReceive: (item, from, index) => received.push([item.id, from, index]) });
		press(items[0], 50, 10);
		moveTo(250, 2);
		expect(received).toEqual([['1', 'a', 0]]);
		expect(manager.holderListId).toBe('b');
		// The feature re-renders: the item now lives in list b.
		const moved = document.createElement('li');
		b.el.prepend(moved);
		detach.push(dndItem({ id: '1' }, manager)(moved) as () => void);
		await Promise.resolve();
		expect(manager.draggedElement).toBe(moved);
		expect(moved.classList.contains('dnd-dragging')).toBe(true);
		expect(items[0].classList.contains('dnd-dragging')).toBe(false);
		release(250, 2);
		expect(calls).toEqual([['commit']]);
	});
});

describe('cancelDrag', () => {
	it('resets and swallows the pending click only when the drag had started', () => {
		const { items } = list({ id: 'a' }, ['1']);
		press(items[0], 10, 10);
		manager.cancelDrag();
		expect(manager.consumeClickSuppression()).toBe(false);
		press(items[0], 10, 10);
		moveTo(10, 40);
		manager.cancelDrag();
		expect(manager.isDragging).toBe(false);
		expect(document.body.classList.contains('dnd-active')).toBe(false);
		expect(manager.consumeClickSuppression()).toBe(true);
	});
});

describe('a press made before its code is in', () => {
	let arrive: (engine: Promise<DndEngine>) => void;
	beforeEach(() => {
		const held = new Promise<DndEngine>((resolve) => (arrive = resolve));
		manager = new DndManager(environment({ loadEngine: () => held }));
	});
	// The code's promise settles, then the moves and release that waited for it run.
	const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

	it.each([
		['released before the code comes', true],
		['released after the code comes', false]
	])('is taken with its moves when the code comes and drops where it was let go: %s', async (_, releasedFirst) => {
		const onReorder = vi.fn();
		const { items } = list({ id: 'a', onReorder }, ['1', '2', '3', '4']);
		press(items[0], 50, 10);
		moveTo(50, 40);
		moveTo(50, 62);
		if (releasedFirst) release(50, 62);
		expect(onReorder).not.toHaveBeenCalled();
		arrive(import('./dnd-engine'));
		await settle();
		if (!releasedFirst) {
			expect(manager.isDragging).toBe(true);
			expect(manager.ghostPosition).toEqual({ x: 0, y: 52 });
			expect(items[0].classList.contains('dnd-dragging')).toBe(true);
			expect([manager.targetListId, manager.targetIndex]).toEqual(['a', 2]);
			release(50, 62);
		}
		expect(onReorder).toHaveBeenCalledTimes(1);
		expect(onReorder).toHaveBeenCalledWith(0, 2);
		expect(manager.isDragging).toBe(false);
		// The click that ends the drag is the drag's.
		expect(manager.consumeClickSuppression()).toBe(true);
	});

	it('drops nothing when Escape cancels it before the code comes', async () => {
		const onReorder = vi.fn();
		const { items } = list({ id: 'a', onReorder }, ['1', '2', '3']);
		press(items[0], 50, 10);
		moveTo(50, 62);
		const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
		document.dispatchEvent(escape);
		expect(escape.defaultPrevented).toBe(true);
		release(50, 62);
		arrive(import('./dnd-engine'));
		await settle();
		expect(onReorder).not.toHaveBeenCalled();
		expect(manager.targetListId).toBeNull();
	});

	it('is cancelled, and the failure logged, when its code cannot load', async () => {
		const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
		const onReorder = vi.fn();
		const { items } = list({ id: 'a', onReorder }, ['1', '2', '3']);
		press(items[0], 50, 10);
		moveTo(50, 62);
		release(50, 62);
		arrive(Promise.reject(new Error('offline')));
		await settle();
		expect(onReorder).not.toHaveBeenCalled();
		expect(manager.isDragging).toBe(false);
		expect(document.body.classList.contains('dnd-active')).toBe(false);
		expect(logged).toHaveBeenCalledWith('The list drag could not load its code', expect.any(Error));
	});
});
