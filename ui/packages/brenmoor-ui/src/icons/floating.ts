// Placement of the pickers' fixed panels next to their buttons.

export type TriggerPlacement = 'bottom-start' | 'bottom-end' | 'top-start' | 'top-end';

interface Rect {
	left: number;
	top: number;
	right: number;
	bottom: number;
}

const MARGIN = 8;
const GAP = 4;

export function placeTriggerPanel(
	trigger: Rect,
	panel: { width: number; height: number },
	viewport: { width: number; height: number },
	placement: TriggerPlacement = 'bottom-start'
): { top: number; left: number } {
	let top: number;
	if (placement.startsWith('bottom')) {
		top = trigger.bottom + GAP;
		if (top + panel.height > viewport.height - MARGIN) top = trigger.top - panel.height - GAP;
	} else {
		top = trigger.top - panel.height - GAP;
		if (top < MARGIN) top = trigger.bottom + GAP;
	}
	let left = placement.endsWith('end') ? trigger.right - panel.width : trigger.left;
	left = Math.max(MARGIN, Math.min(left, viewport.width - MARGIN - panel.width));
	return { top, left };
}

/** The inline icon picker and the colour button: below, else above (never above the margin). */
export function placeBelowOrAbove(
	anchor: Rect,
	panel: { width: number; height: number },
	viewport: { width: number; height: number }
): { top: number; left: number } {
	let top = anchor.bottom + GAP;
	if (top + panel.height > viewport.height - MARGIN) top = Math.max(MARGIN, anchor.top - panel.height - GAP);
	const left = Math.max(MARGIN, Math.min(anchor.left, viewport.width - MARGIN - panel.width));
	return { top, left };
}

/** Presses that must not close a picker: inside its panel or button, lists, backdrops, colour panels. */
export function isInsidePickerSafeZone(target: EventTarget | null, ...roots: (Element | null | undefined)[]): boolean {
	if (!(target instanceof Element)) return false;
	if (roots.some((root) => root?.contains(target))) return true;
	return !!target.closest('[role="listbox"], [role="presentation"], .color-picker-trigger__panel');
}
