import { describe, expect, it } from 'vitest';
import { applyWebBrowserBounds, floatingOverlayRects } from './web-browser-bounds';

const rect = { x: 0, y: 40, width: 800, height: 500 };
const menu = { x: 100, y: 100, width: 200, height: 300 };

function fakeHost(hasView: boolean) {
	const calls: string[] = [];
	let has = hasView;
	return {
		calls,
		host: {
			hasWebBrowserWebview: () => has,
			ensureWebBrowserWebview: async (_id: string, address: string) => {
				calls.push(`create ${address}`);
				has = true;
			},
			syncWebBrowserWebviewBounds: async (_id: string, r: { width: number }, visible: boolean) =>
				void calls.push(`bounds ${r.width} ${visible ? 'shown' : 'hidden'}`)
		}
	};
}

describe('applyWebBrowserBounds', () => {
	it.each([
		['no view, shown: created', false, 'https://a/', rect, false, [], ['create https://a/']],
		['no view, chrome hidden: nothing yet', false, 'https://a/', rect, true, [], []],
		['no view, covered: nothing yet', false, 'https://a/', rect, false, [menu], []],
		['no view, no size: nothing yet', false, 'https://a/', { ...rect, width: 0.5 }, false, [], []],
		['no view, empty address: nothing', false, '', rect, false, [], []],
		['view, empty address: hidden', true, '', rect, false, [], ['bounds 800 hidden']],
		['view, shown', true, 'https://a/', rect, false, [], ['bounds 800 shown']],
		['view, covered by a menu', true, 'https://a/', rect, false, [menu], ['bounds 800 hidden']],
		['view, a menu elsewhere', true, 'https://a/', rect, false, [{ ...menu, x: 900 }], ['bounds 800 shown']],
		['view, dialog open', true, 'https://a/', rect, true, [], ['bounds 800 hidden']]
	])('%s', async (_name, hasView, address, bounds, chromeHidden, overlays, calls) => {
		const t = fakeHost(hasView);
		await applyWebBrowserBounds(t.host, 'i', address, bounds, chromeHidden, overlays);
		expect(t.calls).toEqual(calls);
	});
});

describe('floatingOverlayRects', () => {
	it('measures menus, popovers and combo-box lists, nothing else', () => {
		document.body.innerHTML = `
			<div class="qrx-context-menu-panel"></div><div class="qrx-popover"></div>
			<div class="qrx-popover-overlay"></div><div class="qrx-combobox qrx-combobox-panel"></div>
			<div class="qrx-tooltip"></div>`;
		expect(floatingOverlayRects()).toHaveLength(4);
		document.body.innerHTML = '';
	});
});
