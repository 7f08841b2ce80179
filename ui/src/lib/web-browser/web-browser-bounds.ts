// Keeps an instance's child web view at its host element's rectangle, hidden while covered.
import { WEB_BROWSER_FLOATING_OVERLAY_SELECTORS } from './web-browser.constants';
import { floatingOverlayCoversHost, type Rect } from './web-browser.logic';
import type { WebBrowserHost } from './web-browser-host';

export const EMPTY_RECT: Rect = { x: 0, y: 0, width: 0, height: 0 };

type BoundsHost = Pick<WebBrowserHost, 'hasWebBrowserWebview' | 'ensureWebBrowserWebview' | 'syncWebBrowserWebviewBounds'>;

export function rectOf(element: Element): Rect {
	const r = element.getBoundingClientRect();
	return { x: r.left, y: r.top, width: r.width, height: r.height };
}

/** The rectangles of every floating overlay drawn in the document. */
export function floatingOverlayRects(doc: Document = document): Rect[] {
	return [...doc.querySelectorAll(WEB_BROWSER_FLOATING_OVERLAY_SELECTORS.join(','))].map(rectOf);
}

/**
 * One step of keeping the view in step: an empty address only hides an existing view; a missing
 * view is created once it would be visible; otherwise the rectangle and visibility are sent.
 */
export async function applyWebBrowserBounds(
	host: BoundsHost,
	instanceId: string,
	address: string,
	rect: Rect,
	chromeHidden: boolean,
	overlays: readonly Rect[]
): Promise<void> {
	const visible = !chromeHidden && !floatingOverlayCoversHost(rect, overlays) && rect.width >= 1 && rect.height >= 1;
	if (address === '') {
		if (host.hasWebBrowserWebview(instanceId)) await host.syncWebBrowserWebviewBounds(instanceId, rect, false);
		return;
	}
	if (!host.hasWebBrowserWebview(instanceId)) {
		if (visible) await host.ensureWebBrowserWebview(instanceId, address, rect);
		return;
	}
	await host.syncWebBrowserWebviewBounds(instanceId, rect, visible);
}
