import { afterEach, describe, expect, it } from 'vitest';
import { applyViewportFixedPosition, resolvePortaledOverlayHost } from './portal';

afterEach(() => document.body.replaceChildren());

describe('resolvePortaledOverlayHost', () => {
	it.each([
		['a context-menu panel', '<div class="qrx-context-menu-panel" id="host"><button id="t"></button></div>'],
		['an icon picker panel', '<div class="icon-picker-trigger__panel" id="host"><span><button id="t"></button></span></div>'],
		['a menu', '<div role="menu" id="host"><button id="t"></button></div>'],
		['a modal layer', '<div aria-modal="true" id="host"><div><button id="t"></button></div></div>']
	])('picks %s around the trigger', (_, html) => {
		document.body.innerHTML = html;
		expect(resolvePortaledOverlayHost(document.getElementById('t'))).toBe(document.getElementById('host'));
	});

	it('falls back to the body', () => {
		document.body.innerHTML = '<div aria-modal="false"><button id="t"></button></div>';
		expect(resolvePortaledOverlayHost(document.getElementById('t'))).toBe(document.body);
		expect(resolvePortaledOverlayHost(null)).toBe(document.body);
	});
});

describe('applyViewportFixedPosition', () => {
	it('lands at the window position inside a blurred panel that offsets fixed children', () => {
		// The blurred menu panel sits at (300, 120) and is the containing block of its fixed children.
		const menuOrigin = { x: 300, y: 120 };
		const panel = document.createElement('div');
		document.body.append(panel);
		panel.getBoundingClientRect = () => {
			const top = parseFloat(panel.style.top) + menuOrigin.y;
			const left = parseFloat(panel.style.left) + menuOrigin.x;
			return { top, left, right: left, bottom: top, width: 0, height: 0, x: left, y: top, toJSON() {} } as DOMRect;
		};
		applyViewportFixedPosition(panel, 400, 350);
		expect(panel.style.position).toBe('fixed');
		expect(panel.getBoundingClientRect()).toMatchObject({ top: 400, left: 350 });
	});
});
