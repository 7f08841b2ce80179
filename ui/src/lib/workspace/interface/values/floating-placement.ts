// Where a value editor's floating panel sits: 4 pixels below its trigger's start, above it when
// it would come closer than 8 pixels to the window's bottom, always 8 pixels inside the window.
import { computePosition, type AnchorRect } from 'brenmoor-ui';

export const FLOATING_MIN_WIDTH = 220;
const GAP = 4;
const MARGIN = 8;

type Size = { width: number; height: number };

/** The panel's least width: 220 pixels, or the trigger's width when the panel matches it. */
export function floatingMinWidth(trigger: Pick<AnchorRect, 'width'> | null, matchWidth: boolean): number {
	return matchWidth && trigger ? Math.max(FLOATING_MIN_WIDTH, Math.ceil(trigger.width)) : FLOATING_MIN_WIDTH;
}

/** The panel's top-left corner below (or above) a trigger, kept inside the window. */
export function placeBelowTrigger(trigger: AnchorRect, panel: Size, viewport: Size): { left: number; top: number } {
	const { x, y } = computePosition(trigger, panel.width, panel.height, { placement: 'bottom-start', offset: GAP, padding: MARGIN, viewport });
	return { left: x, top: y };
}

/** A panel that opens at a point (a menu's position): its corner there, else above it. */
export function placeAtPoint(point: { x: number; y: number }, panel: Size, viewport: Size): { left: number; top: number } {
	const anchor = { left: point.x, right: point.x, top: point.y, bottom: point.y, width: 0, height: 0 };
	const { x, y } = computePosition(anchor, panel.width, panel.height, { placement: 'bottom-start', offset: 0, padding: MARGIN, viewport });
	return { left: x, top: y };
}
