// The outline drawn around a help spot.
import { HELP_SPOT_HIGHLIGHT_INSET } from './help-display.logic';
import type { SpotBox } from './help.visibility.logic';

export interface HighlightRect {
	left: number;
	top: number;
	width: number;
	height: number;
}

/** The spot's box shrunk by the inset on every side, never below zero size. */
export function highlightRect(box: Pick<SpotBox, 'left' | 'top' | 'width' | 'height'>, inset = HELP_SPOT_HIGHLIGHT_INSET): HighlightRect {
	return {
		left: box.left + inset,
		top: box.top + inset,
		width: Math.max(0, box.width - 2 * inset),
		height: Math.max(0, box.height - 2 * inset)
	};
}

export function highlightBorder(hovered: boolean): { width: number; opacity: number } {
	return hovered ? { width: 3, opacity: 1 } : { width: 2, opacity: 0.8 };
}
