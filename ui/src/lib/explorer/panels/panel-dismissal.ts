// When a floating explorer panel closes by itself: a press outside it and its floating layers,
// or Escape that nothing else took; and how tall it may grow in the window.

/** Layers that float over the page: a press inside one never closes the panel under it. */
const FLOATING_LAYERS = [
	'[role="dialog"]',
	'[aria-modal="true"]',
	'[role="menu"]',
	'[role="presentation"]',
	'[popover]',
	'.select__backdrop',
	'.icon-picker-trigger__panel',
	'.color-picker-trigger__panel',
	'[data-floating-layer]'
].join(', ');

/** A press at `target` lands inside a floating layer (a file listing's list box does not count). */
export function isInsideFloatingLayer(target: Element | null): boolean {
	if (!target) return false;
	if (target.closest(FLOATING_LAYERS)) return true;
	const listbox = target.closest('[role="listbox"]');
	return !!listbox && !listbox.closest('[data-file-listing]');
}

/** Whether a floating layer is open anywhere on the page now. */
export function floatingLayerOpen(doc: Document = document): boolean {
	return !!doc.querySelector('[role="dialog"], [aria-modal="true"], [role="menu"], [role="listbox"]:not([data-file-listing] [role="listbox"]), .select__backdrop');
}

export interface DismissTarget {
	panel: Element | null;
	/** The bar button that toggles the panel; a press on it is left to the button. */
	button: Element | null;
}

/** A pointer press closes a lightly dismissed panel unless it lands in the panel, a layer or its button. */
export function pressDismisses(target: Element | null, where: DismissTarget): boolean {
	if (!target) return false;
	if (where.panel?.contains(target)) return false;
	if (where.button?.contains(target)) return false;
	return !isInsideFloatingLayer(target);
}

/** Escape closes the panel unless another handler took the key or a floating layer is open. */
export function escapeDismisses(event: Pick<KeyboardEvent, 'key' | 'defaultPrevented'>, layerOpen: boolean): boolean {
	return event.key === 'Escape' && !event.defaultPrevented && !layerOpen;
}

/** The panel's height limit: the window below its top, less a 12 px margin. */
export function panelMaxHeight(windowHeight: number, panelTop: number): number {
	return Math.max(0, Math.floor(windowHeight - panelTop - 12));
}

export interface PanelDismissalOptions {
	panel: () => HTMLElement | null;
	button: () => Element | null;
	/** Presses outside and Escape close it (all panels but search). */
	light: boolean;
	onClose: () => void;
	/** Where the focus goes after Escape closed the panel. */
	focusListing?: () => void;
}

/** Listens on the document while the panel is open; answers the cleanup. */
export function installPanelDismissal(options: PanelDismissalOptions, doc: Document = document): () => void {
	const onPointer = (event: PointerEvent) => {
		if (!options.light) return;
		const target = event.target instanceof Element ? event.target : null;
		if (pressDismisses(target, { panel: options.panel(), button: options.button() })) options.onClose();
	};
	const onKey = (event: KeyboardEvent) => {
		if (!options.light || !escapeDismisses(event, floatingLayerOpen(doc))) return;
		event.preventDefault();
		options.onClose();
		options.focusListing?.();
	};
	doc.addEventListener('pointerdown', onPointer, true);
	// Bubbling, so that a menu's or an input's own Escape handler runs first.
	doc.addEventListener('keydown', onKey);
	return () => {
		doc.removeEventListener('pointerdown', onPointer, true);
		doc.removeEventListener('keydown', onKey);
	};
}
