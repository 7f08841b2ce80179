import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { tooltip } from './tooltip';
import { TooltipManager } from './tooltip-manager.svelte';
import TooltipOverlay from './TooltipOverlay.svelte';

let manager: TooltipManager;
const cleanups: (() => void)[] = [];

function target(content: Parameters<typeof tooltip>[0]) {
	const el = document.createElement('button');
	document.body.append(el);
	const off = tooltip(content, manager)(el);
	cleanups.push(() => {
		if (typeof off === 'function') off();
		el.remove();
	});
	return el;
}
const enter = (el: Element, x = 10, y = 10) => el.dispatchEvent(new PointerEvent('pointerenter', { clientX: x, clientY: y }));
const leave = (el: Element) => el.dispatchEvent(new PointerEvent('pointerleave'));

beforeEach(() => {
	vi.useFakeTimers();
	manager = new TooltipManager();
});
afterEach(() => {
	cleanups.splice(0).forEach((c) => c());
	manager.hideImmediately();
	vi.useRealTimers();
});

describe('tooltip timing', () => {
	it('shows after 400ms and hides when the pointer leaves', () => {
		const a = target('Copy');
		enter(a);
		vi.advanceTimersByTime(399);
		expect(manager.visible).toBe(false);
		vi.advanceTimersByTime(1);
		expect(manager).toMatchObject({ visible: true, content: 'Copy', element: a, placement: 'follow-cursor' });
		leave(a);
		vi.advanceTimersByTime(0);
		expect(manager.visible).toBe(false);
	});

	it('cancels a pending show when the pointer leaves early', () => {
		const a = target('Copy');
		enter(a);
		vi.advanceTimersByTime(200);
		leave(a);
		vi.advanceTimersByTime(1000);
		expect(manager.visible).toBe(false);
	});

	it('switches at once when the pointer moves straight to another element', () => {
		const a = target('First');
		const b = target({ content: 'Second', placement: 'bottom' });
		enter(a);
		vi.advanceTimersByTime(400);
		leave(a);
		enter(b);
		expect(manager).toMatchObject({ visible: true, content: 'Second', element: b, placement: 'bottom' });
		vi.advanceTimersByTime(0);
		expect(manager.visible).toBe(true);
	});

	it('hides at once on a click, and on a scroll while following the pointer', () => {
		const a = target('Follow');
		enter(a);
		vi.advanceTimersByTime(400);
		a.click();
		expect(manager.visible).toBe(false);

		enter(a);
		vi.advanceTimersByTime(400);
		window.dispatchEvent(new Event('scroll'));
		expect(manager.visible).toBe(false);

		const anchored = target({ content: 'Anchored', placement: 'top' });
		enter(anchored);
		vi.advanceTimersByTime(400);
		window.dispatchEvent(new Event('scroll'));
		expect(manager.visible).toBe(true);
	});

	it.each([
		['no content', { content: '' }],
		['disabled', { content: 'x', disabled: true }],
		['null', null]
	])('does nothing with %s', (_, options) => {
		const a = target(options);
		enter(a);
		vi.advanceTimersByTime(1000);
		expect(manager.visible).toBe(false);
	});

	it('hides the tooltip of an element that is removed', async () => {
		const a = target('Gone');
		enter(a);
		vi.advanceTimersByTime(400);
		cleanups.shift()!();
		await Promise.resolve();
		expect(manager.visible).toBe(false);
	});
});

describe('TooltipOverlay', () => {
	it('draws text content as plain text beside the pointer, unless suppressed', async () => {
		let suppressed = false;
		const { container } = render(TooltipOverlay, { manager, shouldSuppress: () => suppressed });
		const a = target('<b>bold</b>');
		enter(a, 50, 60);
		vi.advanceTimersByTime(400);
		await tick();
		const tip = container.querySelector('[role="tooltip"]') as HTMLElement;
		expect(tip.textContent?.trim()).toBe('<b>bold</b>');
		expect(tip.querySelector('b')).toBeNull();
		expect([tip.style.left, tip.style.top]).toEqual(['62px', '76px']);

		manager.hideImmediately();
		suppressed = true;
		enter(a);
		vi.advanceTimersByTime(400);
		await tick();
		expect(container.querySelector('[role="tooltip"]')).toBeNull();
	});
});
