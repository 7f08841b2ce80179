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

export function createFocusTrap(options: FocusTrapOptions = {}): FocusTrap {
	const { autoFocus = true, returnFocusOnDeactivate = true, escapeDeactivates = false, onEscape } = options;
	let container: HTMLElement | null = null;
	let remembered: HTMLElement | null = null;
	let active = false;
	let frame = 0;

	const inside = (node: EventTarget | null) => node instanceof Node && container !== null && container.contains(node);

	function onKeydown(event: KeyboardEvent) {
		if (!container) return;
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
		if (!container || inside(event.target)) return;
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
			if (!remembered && document.activeElement instanceof HTMLElement) remembered = document.activeElement;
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
			if (frame) cancelAnimationFrame(frame);
			frame = 0;
			document.removeEventListener('keydown', onKeydown, true);
			document.removeEventListener('focusin', onFocusIn, true);
			const target = remembered;
			remembered = null;
			if (restoreFocus && target?.isConnected) target.focus();
		},

		get active() {
			return active;
		}
	};
	return trap;
}
