import type { Attachment } from 'svelte/attachments';

/**
 * Moves the node into the host. A field inside it that took the focus as it was drawn loses it in
 * the move (the browser blurs it): the focus goes back to it.
 */
function moveInto(host: Element, node: HTMLElement): void {
	const focused = document.activeElement;
	host.appendChild(node);
	if (focused instanceof HTMLElement && focused !== document.activeElement && node.contains(focused)) focused.focus({ preventScroll: true });
}

/** Moves the element to the end of the document body (fixed positions then follow the window). */
export const portalToBody: Attachment<HTMLElement> = (node) => {
	moveInto(document.body, node);
	return () => node.remove();
};

/** Moves the element into a host element chosen when it is attached. */
export function portalTo(resolveHost: (node: HTMLElement) => Element): Attachment<HTMLElement> {
	return (node) => {
		moveInto(resolveHost(node), node);
		return () => node.remove();
	};
}

const HOST_SELECTOR = '.icon-picker-trigger__panel, .qrx-context-menu-panel, [role="menu"], [aria-modal="true"]';

/**
 * Where a picker's floating panel goes: inside the nearest icon-picker panel, context-menu
 * panel, menu or modal layer around its trigger, so it counts as inside that overlay; else the body.
 */
export function resolvePortaledOverlayHost(trigger: Element | null | undefined): HTMLElement {
	const host = trigger?.closest<HTMLElement>(HOST_SELECTOR);
	return host ?? document.body;
}

/**
 * Places a fixed panel at window coordinates even inside a transformed, filtered or blurred
 * ancestor (which becomes the containing block of fixed elements): measure where (0, 0) lands first.
 */
export function applyViewportFixedPosition(panel: HTMLElement, top: number, left: number): void {
	panel.style.position = 'fixed';
	panel.style.top = '0px';
	panel.style.left = '0px';
	const origin = panel.getBoundingClientRect();
	panel.style.top = `${top - origin.top}px`;
	panel.style.left = `${left - origin.left}px`;
}
