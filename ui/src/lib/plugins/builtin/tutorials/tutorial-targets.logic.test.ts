import { afterEach, describe, expect, it } from 'vitest';
import { findVisibleTourTarget } from './tutorial-targets.logic';

afterEach(() => document.body.replaceChildren());

function boxed(html: string): void {
	document.body.innerHTML = html;
	// jsdom lays nothing out: every element gets a box unless it says it has none.
	for (const el of document.body.querySelectorAll<HTMLElement>('*'))
		el.getBoundingClientRect = () => (el.dataset.empty !== undefined ? new DOMRect(0, 0, 0, 0) : new DOMRect(10, 10, 100, 20));
}

describe('finding a tour target', () => {
	it.each([
		['a hidden twin', '<div hidden><b data-tour="t" id="hidden"></b></div><b data-tour="t" id="shown"></b>'],
		['an inert twin', '<div inert><b data-tour="t"></b></div><b data-tour="t" id="shown"></b>'],
		['an undisplayed twin', '<b data-tour="t" style="display:none"></b><b data-tour="t" id="shown"></b>'],
		['an invisible twin', '<div style="visibility:hidden"><b data-tour="t"></b></div><b data-tour="t" id="shown"></b>'],
		['a twin without a box', '<b data-tour="t" data-empty></b><b data-tour="t" id="shown"></b>']
	])('skips %s and takes the visible one', (_what, html) => {
		boxed(html);
		expect(findVisibleTourTarget('t')?.id).toBe('shown');
	});

	it('answers null when no element is visible', () => {
		boxed('<b data-tour="t" hidden></b>');
		expect(findVisibleTourTarget('t')).toBeNull();
		expect(findVisibleTourTarget('other')).toBeNull();
	});
});
