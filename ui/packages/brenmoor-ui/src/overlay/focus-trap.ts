import type { ActionReturn } from 'svelte/action';

export interface FocusTrapOptions {
	autoFocus?: boolean;
	returnFocusOnDeactivate?: boolean;
	escapeDeactivates?: boolean;
	onEscape?: () => void;
}

export interface FocusTrap {
	/** Svelte action for the container; `enabled` (default true) turns the trap on and off. */
	action(node: HTMLElement, params?: { enabled?: boolean }): ActionReturn<{ enabled?: boolean } | undefined>;
	activate(): void;
	deactivate(options?: { restoreFocus?: boolean }): void;
	readonly active: boolean;
}

const FOCUSABLE = [
	'a[href]',
	'button:not([disabled])',
	'input:not([disabled]):not([type="hidden"])',
	'select:not([disabled])',
	'textarea:not([disabled])',
	'[tabindex]:not([tabindex="-1"])',
	'[contenteditable]:not([contenteditable="false"])'
].join(',');

/** Focusable elements of a container that are laid out, in document order. */
export function focusableElements(container: HTMLElement): HTMLElement[] {
	return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
		(el) => el.tabIndex !== -1 && el.getClientRects().length > 0
	);
}

/** Whether focus can be put on the element: laid out, enabled and in the tab order or focusable by code. */
function canFocus(el: HTMLElement): boolean {
	if (!el.isConnected || el === document.body || el.getClientRects().length === 0) return false;
	if ((el as HTMLButtonElement).disabled) return false;
	return el.matches(FOCUSABLE) || el.hasAttribute('tabindex');
}

/**
 * Where focus goes back to when the opener itself is gone (a row that was trashed, a field that
 * closed): the nearest ancestor the opener had that still stands and can take focus, or the
 * element marked `data-focus-fallback` inside such an ancestor (its value a selector of the
 * element within it to focus first; the marked element itself otherwise).
 */
export function focusFallback(chain: readonly HTMLElement[]): HTMLElement | null {
	for (const el of chain) {
		if (!el.isConnected) continue;
		if (canFocus(el)) return el;
		const named = el.querySelectorAll<HTMLElement>('[data-focus-fallback]');
		for (const holder of named) {
			const selector = holder.getAttribute('data-focus-fallback');
			const inner = selector ? holder.querySelector<HTMLElement>(selector) : null;
			if (inner && canFocus(inner)) return inner;
			if (canFocus(holder)) return holder;
		}
	}
	return null;
}

/** Whether the focus is on an element outside what `within` holds: put there by the person or an action. */
export function focusPutElsewhere(within: (node: Node) => boolean): boolean {
	const now = document.activeElement;
	return now instanceof HTMLElement && now !== document.body && !within(now);
}

function ancestorsOf(el: HTMLElement): HTMLElement[] {
	const chain: HTMLElement[] = [];
	for (let node = el.parentElement; node && node !== document.body; node = node.parentElement) chain.push(node);
	return chain;
}

const GUARD_MS = 30_000;

/**
 * The opener often goes only after the dialog has closed (the row of a file just trashed): while
 * focus stays on it, its removal sends focus to the fallback instead of the page's body.
 */
function keepFocusHome(target: HTMLElement, ancestors: readonly HTMLElement[]): void {
	if (typeof MutationObserver === 'undefined') return;
	const stop = () => {
		observer.disconnect();
		clearTimeout(timer);
		document.removeEventListener('focusin', onFocusIn, true);
	};
	const onFocusIn = (event: FocusEvent) => {
		if (event.target !== target) stop();
	};
	const observer = new MutationObserver(() => {
		if (target.isConnected) return;
		stop();
		const now = document.activeElement;
		if (now === null || now === document.body) focusFallback(ancestors)?.focus();
	});
	observer.observe(document.body, { childList: true, subtree: true });
	const timer = setTimeout(stop, GUARD_MS);
	document.addEventListener('focusin', onFocusIn, true);
}

// Active traps, the latest last: only the latest keeps focus, so a menu opened over a dialog
// and the dialog do not pull focus from each other.
const activeTraps: FocusTrap[] = [];

export function createFocusTrap(options: FocusTrapOptions = {}): FocusTrap {
	const { autoFocus = true, returnFocusOnDeactivate = true, escapeDeactivates = false, onEscape } = options;
	let container: HTMLElement | null = null;
	let remembered: HTMLElement | null = null;
	let chain: HTMLElement[] = [];
	let active = false;
	let frame = 0;

	const inside = (node: EventTarget | null) => node instanceof Node && container !== null && container.contains(node);

	const onTop = () => activeTraps.at(-1) === trap;

	function onKeydown(event: KeyboardEvent) {
		if (!container || !onTop()) return;
		if (event.key === 'Escape' && escapeDeactivates) {
			event.preventDefault();
			event.stopPropagation();
			onEscape?.();
			trap.deactivate();
			return;
		}
		if (event.key !== 'Tab') return;
		const list = focusableElements(container);
		if (list.length === 0) {
			event.preventDefault();
			return;
		}
		const current = document.activeElement;
		const first = list[0];
		const last = list[list.length - 1];
		if (event.shiftKey && (current === first || !inside(current))) {
			event.preventDefault();
			last.focus();
		} else if (!event.shiftKey && (current === last || !inside(current))) {
			event.preventDefault();
			first.focus();
		}
	}

	function onFocusIn(event: FocusEvent) {
		if (!container || !onTop() || inside(event.target)) return;
		focusableElements(container)[0]?.focus();
	}

	const trap: FocusTrap = {
		action(node, params) {
			container = node;
			if (params?.enabled ?? true) trap.activate();
			return {
				update(next) {
					if (next?.enabled ?? true) trap.activate();
					else trap.deactivate({ restoreFocus: false });
				},
				destroy() {
					trap.deactivate();
					container = null;
				}
			};
		},

		activate() {
			if (active || !container) return;
			active = true;
			activeTraps.push(trap);
			if (!remembered && document.activeElement instanceof HTMLElement) {
				remembered = document.activeElement;
				chain = ancestorsOf(remembered);
			}
			document.addEventListener('keydown', onKeydown, true);
			document.addEventListener('focusin', onFocusIn, true);
			if (autoFocus) {
				frame = requestAnimationFrame(() => {
					frame = 0;
					if (active && container && !inside(document.activeElement)) focusableElements(container)[0]?.focus();
				});
			}
		},

		deactivate({ restoreFocus = returnFocusOnDeactivate } = {}) {
			if (!active) return;
			active = false;
			activeTraps.splice(activeTraps.indexOf(trap), 1);
			if (frame) cancelAnimationFrame(frame);
			frame = 0;
			document.removeEventListener('keydown', onKeydown, true);
			document.removeEventListener('focusin', onFocusIn, true);
			const target = remembered;
			const ancestors = chain;
			remembered = null;
			chain = [];
			if (!restoreFocus || !target) return;
			// Focus put elsewhere since (a click while the layer faded out) stays where it was put.
			if (focusPutElsewhere(inside)) return;
			if (target.isConnected && target !== document.body) {
				target.focus();
				keepFocusHome(target, ancestors);
			} else {
				focusFallback(ancestors)?.focus();
			}
		},

		get active() {
			return active;
		}
	};
	return trap;
}
