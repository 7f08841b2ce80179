// The Page body's scroll position in the block editor. The editor scrolls in its own area when the
// Page bounds its height, else with the surface around it; either way the offset is put back once
// the drawn blocks are tall enough for it, and every scroll after that is reported.

import { scrollParentOf } from '$lib/shared/scroll-parent';

const EDITOR_SCROLL = '[data-scrivet-scroll]';

const range = (el: HTMLElement) => el.scrollHeight - el.clientHeight;

/**
 * Restores `initial` as soon as the content makes it reachable (a scroll, key or click by the person
 * first gives the restore up), then reports each scroll position of the editor's area or the surface.
 */
export function keepScrollPosition(content: HTMLElement, initial: number, report: (offset: number) => void): () => void {
	const outer = scrollParentOf(content);
	const inner = () => content.querySelector<HTMLElement>(EDITOR_SCROLL);
	// The area that scrolls: the editor's own once it can, else the surface.
	const scroller = () => {
		const own = inner();
		return own && range(own) > 0 ? own : (outer ?? own);
	};
	let pending = initial > 0;
	const resized = typeof ResizeObserver === 'function' ? new ResizeObserver(() => restore()) : null;
	const changed = typeof MutationObserver === 'function' ? new MutationObserver(() => restore()) : null;
	function settle(): void {
		pending = false;
		resized?.disconnect();
		changed?.disconnect();
		content.removeEventListener('keydown', settle, true);
		content.removeEventListener('pointerdown', settle, true);
	}
	function restore(): void {
		const el = pending ? scroller() : null;
		if (!el || range(el) < initial) return;
		settle();
		el.scrollTop = initial;
	}
	function onScroll(e: Event): void {
		const el = e.target;
		if (!(el instanceof HTMLElement) || (el !== outer && !el.matches(EDITOR_SCROLL))) return;
		// Until the offset is back, a scroll to the top is the layout's, not the person's.
		if (pending && el.scrollTop === 0) return;
		if (pending) settle();
		report(el.scrollTop);
	}
	resized?.observe(content);
	changed?.observe(content, { childList: true, subtree: true });
	// Once the person types or clicks, the place is theirs: no more measuring on every change.
	content.addEventListener('keydown', settle, true);
	content.addEventListener('pointerdown', settle, true);
	restore();
	// Scroll events do not bubble: the editor's area is heard in the capture phase.
	content.addEventListener('scroll', onScroll, { capture: true, passive: true });
	outer?.addEventListener('scroll', onScroll, { passive: true });
	return () => {
		settle();
		content.removeEventListener('scroll', onScroll, { capture: true });
		outer?.removeEventListener('scroll', onScroll);
	};
}
