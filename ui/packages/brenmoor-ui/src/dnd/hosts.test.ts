import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { DndManager } from './dnd-manager.svelte';
import DndGhost from './DndGhost.svelte';
import DndIndicator from './DndIndicator.svelte';
import type { DndItemData } from './types';

let manager: DndManager;
let element: HTMLElement;

beforeEach(async () => {
	manager = new DndManager({ document, elementsFromPoint: () => [], hideTooltip: () => {}, requestFrame: () => {} });
	await manager.loadEngine();
	element = document.createElement('li');
	element.innerHTML = '<svg><linearGradient id="g"></linearGradient><rect fill="url(#g)"></rect></svg> Row';
	document.body.append(element);
});
afterEach(() => {
	cleanup();
	document.body.replaceChildren();
	vi.restoreAllMocks();
});

function drag(item: DndItemData) {
	const list = document.createElement('ul');
	list.append(element);
	document.body.append(list);
	manager.registerList({ id: 'a' }, list);
	manager.prepareDrag(item, 'a', 0, element, 0, 0);
	document.dispatchEvent(new MouseEvent('mousemove', { clientX: 0, clientY: 30 }));
	flushSync();
}

describe('DndGhost', () => {
	it('draws the compact chip for items with ghost data, only for its scope', () => {
		render(DndGhost, { manager, scope: 'saved-views-strip' });
		render(DndGhost, { manager });
		drag({ id: 1, scope: 'saved-views-strip', ghost: { label: 'Recent <b>files</b>' } });
		const ghosts = document.querySelectorAll('.dnd-ghost');
		expect(ghosts).toHaveLength(1);
		expect(ghosts[0].textContent?.trim()).toBe('Recent <b>files</b>');
		expect((ghosts[0] as HTMLElement).style.transform).toBe('translate(0px, 30px)');
	});

	it('draws an inert copy of the element otherwise, with fresh ids', () => {
		render(DndGhost, { manager });
		drag({ id: 2 });
		const ghost = document.querySelector('.dnd-ghost--copy')!;
		expect(ghost.hasAttribute('inert')).toBe(true);
		expect(ghost.querySelector('li')?.classList.contains('dnd-dragging')).toBe(false);
		expect(ghost.querySelector('linearGradient')?.id).toMatch(/^dndg\d+-g$/);
	});
});

describe('DndIndicator', () => {
	it('shows the bar for a real target and hides it for no-op targets', () => {
		render(DndIndicator, { manager });
		drag({ id: 3 });
		expect(document.querySelector('.dnd-indicator')).toBeNull();
		manager.targetListId = 'b';
		manager.targetIndex = 0;
		manager.targetIndicatorRect = { left: 5, top: 10, width: 100, height: 3 };
		flushSync();
		const bar = document.querySelector<HTMLElement>('.dnd-indicator')!;
		expect([bar.style.transform, bar.style.width]).toEqual(['translate(5px, 10px)', '100px']);
		manager.targetListId = 'a';
		flushSync();
		expect(document.querySelector('.dnd-indicator')).toBeNull();
	});
});
