import type { Snippet } from 'svelte';
import type { TooltipPlacement } from './position';

export type TooltipContent = string | Snippet;

export const TOOLTIP_SHOW_DELAY_MS = 400;
export const TOOLTIP_HIDE_DELAY_MS = 0;

export class TooltipManager {
	visible = $state(false);
	content = $state<TooltipContent | null>(null);
	element = $state<Element | null>(null);
	placement = $state<TooltipPlacement>('follow-cursor');
	/** Last pointer position over a tooltip element, for pointer-following tooltips. */
	pointer = $state({ x: 0, y: 0 });
	/** While set (a drag under way) no tooltip shows. */
	#suppressed = false;

	#showTimer: ReturnType<typeof setTimeout> | null = null;
	#pendingFor: Element | null = null;
	#hideTimer: ReturnType<typeof setTimeout> | null = null;
	#onScroll = () => {
		if (this.visible && this.placement === 'follow-cursor') this.hideImmediately();
	};

	/** Shows a tooltip for an element: at once when switching from another element, else after the delay. */
	show(element: Element, content: TooltipContent, placement: TooltipPlacement = 'follow-cursor'): void {
		if (this.#suppressed) return;
		this.#clearHide();
		if (this.visible && this.element === element) {
			this.content = content;
			this.placement = placement;
			return;
		}
		this.#clearShow();
		if (this.visible) {
			this.#display(element, content, placement);
			return;
		}
		this.#pendingFor = element;
		this.#showTimer = setTimeout(() => {
			this.#showTimer = null;
			this.#pendingFor = null;
			this.#display(element, content, placement);
		}, TOOLTIP_SHOW_DELAY_MS);
	}

	/** Cancels a pending show and hides a visible tooltip after the hide delay. */
	hide(): void {
		this.#clearShow();
		if (!this.visible || this.#hideTimer !== null) return;
		this.#hideTimer = setTimeout(() => {
			this.#hideTimer = null;
			this.hideImmediately();
		}, TOOLTIP_HIDE_DELAY_MS);
	}

	/** Hides any tooltip at once and keeps them hidden until lifted. */
	suppress(suppressed: boolean): void {
		this.#suppressed = suppressed;
		if (suppressed) this.hideImmediately();
	}

	hideImmediately(): void {
		this.#clearShow();
		this.#clearHide();
		if (typeof window !== 'undefined') window.removeEventListener('scroll', this.#onScroll, true);
		this.visible = false;
		this.content = null;
		this.element = null;
	}

	/** Drops whatever belongs to an element that goes away. */
	release(element: Element): void {
		if (this.element === element || this.#pendingFor === element) this.hideImmediately();
	}

	#display(element: Element, content: TooltipContent, placement: TooltipPlacement): void {
		this.element = element;
		this.content = content;
		this.placement = placement;
		this.visible = true;
		if (typeof window !== 'undefined') window.addEventListener('scroll', this.#onScroll, true);
	}

	#clearShow(): void {
		if (this.#showTimer !== null) clearTimeout(this.#showTimer);
		this.#showTimer = null;
		this.#pendingFor = null;
	}

	#clearHide(): void {
		if (this.#hideTimer !== null) clearTimeout(this.#hideTimer);
		this.#hideTimer = null;
	}
}

let pageTooltips: TooltipManager | null = null;

export function getTooltipManager(): TooltipManager {
	pageTooltips ??= new TooltipManager();
	return pageTooltips;
}
