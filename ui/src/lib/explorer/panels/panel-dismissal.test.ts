// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { escapeDismisses, installPanelDismissal, panelMaxHeight, pressDismisses } from './panel-dismissal';

function page() {
	document.body.innerHTML = `
		<div data-pane-id="p">
			<button data-panel-command="core.view.sortFilter" id="bar-button"><span id="bar-icon"></span></button>
			<div data-file-listing><div role="grid" id="listing"><div role="listbox" id="listing-box"><span id="row"></span></div></div></div>
			<div id="panel"><select id="inner-select"></select></div>
		</div>
		<div class="select__backdrop" id="backdrop"></div>
		<div role="listbox" id="dropdown"><div role="option" id="option"></div></div>
		<div role="dialog" id="dialog"><input id="dialog-input" /></div>`;
	const $ = (id: string) => document.getElementById(id)!;
	return { $, panel: $('panel'), button: $('bar-button') };
}

afterEach(() => {
	document.body.innerHTML = '';
});

describe('panel dismissal', () => {
	it.each([
		['inside the panel', 'inner-select', false],
		['in a select drop-down', 'option', false],
		['on a select backdrop', 'backdrop', false],
		['in a dialog', 'dialog-input', false],
		['on the bar button (it toggles itself)', 'bar-icon', false],
		['on the file listing', 'row', true]
	])('a press %s closes it: %s', (_where, id, closes) => {
		const { $, panel, button } = page();
		expect(pressDismisses($(id), { panel, button })).toBe(closes);
	});

	it('the bar button closes an open panel once: its press is left to the button', () => {
		const { $, panel, button } = page();
		const onClose = vi.fn();
		const stop = installPanelDismissal({ panel: () => panel, button: () => button, light: true, onClose });
		$('bar-icon').dispatchEvent(new Event('pointerdown', { bubbles: true }));
		expect(onClose).not.toHaveBeenCalled();
		$('row').dispatchEvent(new Event('pointerdown', { bubbles: true }));
		expect(onClose).toHaveBeenCalledTimes(1);
		stop();
	});

	it('Escape over an open menu closes only the menu; otherwise it closes the panel and gives the listing focus', () => {
		const { $, panel, button } = page();
		const onClose = vi.fn();
		const focusListing = vi.fn();
		const stop = installPanelDismissal({ panel: () => panel, button: () => button, light: true, onClose, focusListing });
		// The drop-down (a list box that is not the file listing) is open.
		$('inner-select').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
		expect(onClose).not.toHaveBeenCalled();
		$('dropdown').remove();
		$('dialog').remove();
		$('backdrop').remove();
		$('inner-select').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
		expect(onClose).toHaveBeenCalledTimes(1);
		expect(focusListing).toHaveBeenCalled();
		stop();
	});

	it('the search panel is not closed by presses or Escape', () => {
		const { $, panel, button } = page();
		const onClose = vi.fn();
		const stop = installPanelDismissal({ panel: () => panel, button: () => button, light: false, onClose });
		$('row').dispatchEvent(new Event('pointerdown', { bubbles: true }));
		document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
		expect(onClose).not.toHaveBeenCalled();
		stop();
	});

	it('an Escape another handler took does not close it; the height stops 12 px above the window edge', () => {
		expect(escapeDismisses({ key: 'Escape', defaultPrevented: true }, false)).toBe(false);
		expect(escapeDismisses({ key: 'Escape', defaultPrevented: false }, true)).toBe(false);
		expect(escapeDismisses({ key: 'Escape', defaultPrevented: false }, false)).toBe(true);
		expect(panelMaxHeight(800, 100)).toBe(688);
		expect(panelMaxHeight(100, 200)).toBe(0);
	});
});
