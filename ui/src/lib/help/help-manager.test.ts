import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HelpManager } from './help-manager.svelte';
import type { SpotMeasure } from './help.visibility.logic';
import type { HelpSpotContent } from './types';

const content = (label: string): HelpSpotContent => ({ label, shortDescription: `${label} short`, extendedDescription: `${label} long` });

// Boxes by element id; jsdom lays nothing out.
const boxes = new Map<string, { top: number; left: number; width: number; height: number }>();
const measure = (el: Element): SpotMeasure => {
	const b = boxes.get(el.id) ?? { top: 0, left: 0, width: 0, height: 0 };
	return {
		connected: el.isConnected,
		display: 'block',
		visibility: 'visible',
		opacity: '1',
		box: { ...b, bottom: b.top + b.height, right: b.left + b.width }
	};
};

let tutorialOpen = false;
let tooltips: boolean[] = [];
function manager() {
	return new HelpManager({ measure, isTutorialOpen: () => tutorialOpen, suppressTooltips: (s) => tooltips.push(s) });
}

beforeEach(() => {
	vi.useFakeTimers();
	document.body.innerHTML = '<button id="a" title="Open a tab">A</button><div id="b"><span id="inner">B</span></div><div id="c">C</div>';
	boxes.clear();
	boxes.set('a', { top: 10, left: 10, width: 40, height: 20 });
	boxes.set('b', { top: 50, left: 10, width: 80, height: 30 });
	tutorialOpen = false;
	tooltips = [];
	document.elementFromPoint = () => null;
});
afterEach(() => vi.useRealTimers());

const el = (id: string) => document.getElementById(id)!;

describe('help mode', () => {
	it('shows nothing when Alt is released within 250 ms, and outlines after 250 ms held', () => {
		const help = manager();
		help.register(el('a'), content('A'));
		help.handleModifierDown();
		vi.advanceTimersByTime(249);
		help.handleModifierUp();
		vi.advanceTimersByTime(500);
		expect(help.active).toBe(false);
		help.handleModifierDown();
		help.handleModifierDown();
		vi.advanceTimersByTime(250);
		expect(help.active).toBe(true);
		expect(help.visibleSpots.map((v) => v.spot.content.label)).toEqual(['A']);
		expect(tooltips).toEqual([true]);
	});

	it('stays off while a tutorial is open, also when it opens during the wait', () => {
		const help = manager();
		tutorialOpen = true;
		help.handleModifierDown();
		vi.advanceTimersByTime(300);
		expect(help.active).toBe(false);
		tutorialOpen = false;
		help.handleModifierDown();
		tutorialOpen = true;
		vi.advanceTimersByTime(300);
		expect(help.active).toBe(false);
	});

	it('takes a spot’s title away while on and gives it back unchanged', () => {
		const help = manager();
		help.register(el('a'), content('A'));
		help.activate();
		expect(el('a').hasAttribute('title')).toBe(false);
		help.deactivate();
		expect(el('a').getAttribute('title')).toBe('Open a tab');
		help.activate();
		const unregister = help.register(el('c'), content('C'));
		unregister();
		help.deactivate();
		expect(el('a').getAttribute('title')).toBe('Open a tab');
	});

	it('outlines only spots on screen; a scroll brings one back', () => {
		const help = manager();
		help.register(el('a'), content('A'));
		help.register(el('b'), content('B'));
		boxes.set('b', { top: -100, left: 10, width: 80, height: 30 });
		help.activate();
		expect(help.visibleSpots.map((v) => v.spot.content.label)).toEqual(['A']);
		boxes.set('b', { top: 50, left: 10, width: 80, height: 30 });
		window.dispatchEvent(new Event('scroll'));
		expect(help.visibleSpots.map((v) => v.spot.content.label)).toEqual(['A', 'B']);
		expect(help.layoutVersion).toBe(1);
	});

	it('an Alt-click on a spot opens its long panel and reaches no handler; beside every spot it passes', () => {
		const help = manager();
		help.register(el('b'), content('B'));
		const pressed = vi.fn();
		el('inner').addEventListener('click', pressed);
		el('c').addEventListener('click', pressed);
		help.activate();
		el('inner').dispatchEvent(new MouseEvent('click', { bubbles: true, altKey: true }));
		expect(pressed).not.toHaveBeenCalled();
		expect(help.popover).toMatchObject({ kind: 'expanded', spot: { content: { label: 'B' } } });
		el('c').dispatchEvent(new MouseEvent('click', { bubbles: true, altKey: true }));
		expect(pressed).toHaveBeenCalledTimes(1);
	});

	it('hover shows the short panel; leaving the spot of a long panel closes it until a new hover', () => {
		const help = manager();
		help.register(el('b'), content('B'));
		help.activate();
		const move = (target: Element | null) => {
			document.elementFromPoint = () => target;
			document.dispatchEvent(new MouseEvent('pointermove', { clientX: 1, clientY: 1 }));
		};
		move(el('inner'));
		expect(help.popover?.kind).toBe('compact');
		el('inner').dispatchEvent(new MouseEvent('click', { bubbles: true, altKey: true }));
		move(el('inner'));
		expect(help.popover?.kind).toBe('expanded');
		move(el('c'));
		expect(help.popover).toBeNull();
		move(el('inner'));
		expect(help.popover?.kind).toBe('compact');
	});

	it('switching off ends every listener and forgets the panel', () => {
		const help = manager();
		help.register(el('b'), content('B'));
		help.activate();
		help.deactivate();
		const pressed = vi.fn();
		el('inner').addEventListener('click', pressed);
		el('inner').dispatchEvent(new MouseEvent('click', { bubbles: true, altKey: true }));
		expect(pressed).toHaveBeenCalled();
		expect(help.visibleSpots).toEqual([]);
		expect(tooltips).toEqual([true, false]);
	});
});
