import { afterEach, describe, expect, it, vi } from 'vitest';
import { DndTreeManager, dndTree, dndTreeItem } from './dnd-tree-manager.svelte';

afterEach(() => {
	document.body.innerHTML = '';
	document.body.className = '';
});

const pointer = (x: number, y: number, target: Element | null = null, pointerId = 1) => ({ button: 0, clientX: x, clientY: y, pointerId, target, preventDefault() {}, stopPropagation() {} }) as unknown as PointerEvent;

/** A tree with two rows whose grips start drags; the first row is the one pressed. */
function setup(disabled = false) {
	const manager = new DndTreeManager();
	const onDrop = vi.fn();
	const tree = document.createElement('div');
	document.body.append(tree);
	const offTree = dndTree({ id: 't', onDrop }, manager)(tree);
	const rows = ['a', 'b'].map((id) => {
		const row = document.createElement('div');
		row.innerHTML = '<button class="grip">::</button><span role="textbox">text</span>';
		tree.append(row);
		return row;
	});
	const clicked = vi.fn();
	const started = vi.fn();
	const off = rows.map((row, i) => dndTreeItem(() => ({ id: i ? 'b' : 'a', depth: 0, disabled, dragHandle: '.grip', dragThreshold: 10, onClickWithoutDrag: clicked, onDragStart: started }), manager)(row));
	return { manager, rows, clicked, started, onDrop, dispose: () => [...off, offTree].forEach((f) => typeof f === 'function' && f()) };
}

describe('a press on a row grip', () => {
	it.each([
		[9, 'a click: the menu toggles', true, false],
		[10, 'a drag: no click', false, true]
	])('released after %i pixels is %s', (distance, _what, click, drag) => {
		const { manager, rows, clicked, started, onDrop } = setup();
		const grip = rows[0].querySelector('.grip')!;
		expect(manager.press(pointer(100, 100, grip), rows[0], { id: 'a', depth: 0, dragHandle: '.grip', dragThreshold: 10, onClickWithoutDrag: clicked, onDragStart: started })).toBe(true);
		manager.move(pointer(100, 100 + distance));
		expect(manager.isDragging).toBe(drag);
		expect(document.body.classList.contains('dnd-active')).toBe(drag);
		expect(rows[0].classList.contains('dnd-dragging')).toBe(drag);
		manager.release(pointer(100, 100 + distance), false);
		expect(clicked).toHaveBeenCalledTimes(click ? 1 : 0);
		expect(started).toHaveBeenCalledTimes(drag ? 1 : 0);
		// The drag drops by the other row (all rows measure 0 by 0 here); a click drops nothing.
		expect(onDrop.mock.calls.map((c) => [c[0].draggedId, c[0].targetId])).toEqual(drag ? [['a', 'b']] : []);
		expect([manager.isDragging, manager.indicator, document.body.classList.contains('dnd-active')]).toEqual([false, null, false]);
	});

	it('ignores presses on the row text, other pointers, and presses outside a tree; a disabled row only clicks', () => {
		const { manager, rows, clicked, started } = setup();
		const item = { id: 'a', depth: 0, dragHandle: '.grip', dragThreshold: 10, onClickWithoutDrag: clicked };
		expect(manager.press(pointer(0, 0, rows[0].querySelector('[role="textbox"]')), rows[0], item)).toBe(false);
		const loose = document.createElement('div');
		loose.innerHTML = '<button class="grip"></button>';
		document.body.append(loose);
		expect(manager.press(pointer(0, 0, loose.firstElementChild), loose, item)).toBe(false);
		manager.press(pointer(0, 0, rows[0].querySelector('.grip')), rows[0], item);
		manager.move(pointer(0, 50, null, 2));
		expect(manager.isDragging).toBe(false);
		manager.release(pointer(0, 0, null, 2), false);
		expect(clicked).not.toHaveBeenCalled();
		manager.release(pointer(0, 0), false);
		expect(clicked).toHaveBeenCalledTimes(1);

		const synthetic = setup(true);
		const grip = synthetic.rows[0].querySelector('.grip')!;
		const disabled = { ...item, disabled: true, onClickWithoutDrag: synthetic.clicked, onDragStart: started };
		synthetic.manager.press(pointer(0, 0, grip), synthetic.rows[0], disabled);
		synthetic.manager.release(pointer(3, 0), false);
		expect(synthetic.clicked).toHaveBeenCalledTimes(1);
		synthetic.manager.press(pointer(0, 0, grip), synthetic.rows[0], disabled);
		synthetic.manager.move(pointer(0, 30));
		synthetic.manager.release(pointer(0, 30), false);
		expect([synthetic.clicked.mock.calls.length, synthetic.manager.isDragging, started.mock.calls.length]).toEqual([1, false, 0]);
	});

	it('marks rows with their id, depth and disabled state and takes the marks off when they go', () => {
		const { rows, dispose } = setup(true);
		expect([rows[1].getAttribute('data-dnd-tree-item'), rows[1].getAttribute('data-dnd-tree-depth'), rows[1].hasAttribute('data-dnd-tree-disabled')]).toEqual(['b', '0', true]);
		dispose();
		expect(rows[1].hasAttribute('data-dnd-tree-item')).toBe(false);
	});
});
