import { describe, expect, it } from 'vitest';
import { indexAfterReorder, ownedDndItems } from './dnd-logic';
import { resolveLockedPointer } from './dnd-targets';
import { resolveDndIndicatorRect, resolveDropIndex } from './dnd-targets';
import { snapshotDndGhostHtml } from './dnd-ghost-copy';
import type { EdgeRect } from './types';

const r = (left: number, top: number, width: number, height: number): EdgeRect => ({
	left,
	top,
	width,
	height,
	right: left + width,
	bottom: top + height
});
const column = [r(0, 0, 100, 20), r(0, 24, 100, 20), r(0, 48, 100, 20)];
const row = [r(0, 0, 40, 20), r(50, 0, 40, 20)];

describe('resolveDropIndex', () => {
	it.each([
		['y', { x: 50, y: 5 }, 0, 'before'],
		['y', { x: 50, y: 30 }, 1, 'before'],
		['y', { x: 50, y: 40 }, 2, 'after'],
		['y', { x: 50, y: 34 }, 1, 'before'],
		['y', { x: 50, y: 500 }, 3, 'after'],
		['x', { x: 60, y: 10 }, 1, 'before'],
		['x', { x: 85, y: 10 }, 2, 'after']
	] as const)('on axis %s at %o gives index %s (%s)', (axis, pointer, index, position) => {
		expect(resolveDropIndex(axis, axis === 'y' ? column : row, pointer)).toEqual({ index, position });
	});

	it('drops into an empty list at 0', () => {
		expect(resolveDropIndex('y', [], { x: 0, y: 0 })).toEqual({ index: 0, position: 'before' });
	});
});

describe('resolveDndIndicatorRect', () => {
	const list = r(0, 0, 120, 200);
	it.each([
		['between two items', 'y', column, 1, { left: 0, top: 22 - 1.5, width: 100, height: 3 }],
		['before the first', 'y', column, 0, { left: 0, top: -1.5, width: 100, height: 3 }],
		['after the last', 'y', column, 3, { left: 0, top: 68 - 1.5, width: 100, height: 3 }],
		['in an empty list', 'y', [], 0, { left: 0, top: -1.5, width: 120, height: 3 }],
		['between two row items', 'x', row, 1, { left: 45 - 1.5, top: 0, width: 3, height: 20 }]
	] as const)('%s', (_, axis, rects, index, expected) => {
		expect(resolveDndIndicatorRect(axis, rects, index, list)).toEqual(expected);
	});
});

it.each([
	[0, 0, 2, 2],
	[1, 0, 2, 0],
	[3, 0, 2, 3],
	[2, 3, 0, 3],
	[0, 3, 0, 1]
])('indexAfterReorder(%s, from %s, to %s) = %s', (index, from, to, expected) => {
	expect(indexAfterReorder(index, from, to)).toBe(expected);
});

it.each([
	[false, { x: 30, y: 40 }],
	[true, { x: 10, y: 40 }]
])('resolveLockedPointer with lock %s', (locked, expected) => {
	expect(resolveLockedPointer({ x: 30, y: 40 }, { x: 10, y: 5 }, 'y', locked)).toEqual(expected);
	expect(resolveLockedPointer({ x: 30, y: 40 }, { x: 10, y: 5 }, 'x', true)).toEqual({ x: 30, y: 5 });
});

it('ownedDndItems leaves out items of nested lists', () => {
	document.body.innerHTML = `<ul data-dnd-list="outer"><li data-dnd-item="1">
		<ul data-dnd-list="inner"><li data-dnd-item="1a"></li></ul></li><li data-dnd-item="2"></li></ul>`;
	const outer = document.querySelector<HTMLElement>('[data-dnd-list="outer"]')!;
	expect(ownedDndItems(outer).map((e) => e.dataset.dndItem)).toEqual(['1', '2']);
});

describe('snapshotDndGhostHtml', () => {
	it('renames ids and their references, drops drag classes and inline handlers', () => {
		document.body.innerHTML = `<div class="chip dnd-dragging" onclick="alert(1)"><svg>
			<defs><linearGradient id="g"></linearGradient><clipPath id="c"></clipPath></defs>
			<rect fill="url(#g)" clip-path="url('#c')" style="mask: url(#g)"></rect><use href="#g"></use>
			<text data-note="#gx">keep</text></svg><script>bad()</script></div>`;
		const holder = document.createElement('div');
		holder.innerHTML = snapshotDndGhostHtml(document.querySelector('.chip')!);
		const copy = holder.firstElementChild!;
		expect(copy.className).toBe('chip');
		expect(copy.hasAttribute('onclick')).toBe(false);
		expect(copy.querySelector('script')).toBeNull();
		const gradient = copy.querySelector('linearGradient')!.id;
		expect(gradient).toMatch(/^dndg\d+-g$/);
		const rect = copy.querySelector('rect')!;
		expect(rect.getAttribute('fill')).toBe(`url(#${gradient})`);
		expect(rect.getAttribute('clip-path')).toBe(`url('#${copy.querySelector('clipPath')!.id}')`);
		expect(rect.getAttribute('style')).toBe(`mask: url(#${gradient})`);
		expect(copy.querySelector('use')!.getAttribute('href')).toBe(`#${gradient}`);
		expect(copy.querySelector('text')!.getAttribute('data-note')).toBe('#gx');
		expect(document.getElementById('g')).not.toBeNull();
	});
});
