import type { Snippet } from 'svelte';
import { computePosition, splitPlacement, type AnchorRect, type PopoverPlacement, type PopoverSide } from '../overlay/position';

export interface TourStepDef {
	target?: () => Element | null | undefined;
	title?: string;
	description?: string;
	cover?: Snippet;
	placement?: PopoverPlacement | 'center';
	mask?: boolean;
	scrollIntoView?: boolean | ScrollIntoViewOptions;
	nextButtonText?: string;
	prevButtonText?: string;
}

const UNMEASURED = { width: 300, height: 150 };

export interface CardPlacement {
	left: number;
	top: number;
	side: PopoverSide | null;
}

/** Centred without a target or before the card is measured; else next to the target, flipping. */
export function tourCardPosition(
	target: AnchorRect | null,
	card: { width: number; height: number } | null,
	placement: PopoverPlacement | 'center',
	gapOffset: number,
	viewport: { width: number; height: number }
): CardPlacement {
	if (!target || !card || placement === 'center') {
		const size = card ?? UNMEASURED;
		return { left: (viewport.width - size.width) / 2, top: (viewport.height - size.height) / 2, side: null };
	}
	const r = computePosition(target, card.width, card.height, { placement, offset: gapOffset + 8, flip: true, viewport });
	return { left: r.x, top: r.y, side: splitPlacement(r.placement).side };
}

/** The cut-out: the target grown by the gap on every side. */
export function tourCutout(target: AnchorRect, offset: number) {
	return { x: target.left - offset, y: target.top - offset, width: target.width + 2 * offset, height: target.height + 2 * offset };
}

/**
 * Resolves once the element has moved less than 0.5px for three frames in a row, or after 1500ms.
 */
export function waitForStablePosition(
	read: () => { left: number; top: number } | null,
	frame: (cb: () => void) => void = (cb) => requestAnimationFrame(() => cb()),
	now: () => number = () => performance.now(),
	maxMs = 1500
): Promise<void> {
	return new Promise((resolve) => {
		const started = now();
		let last = read();
		let still = 0;
		const step = () => {
			const pos = read();
			const moved = !pos || !last ? 0 : Math.hypot(pos.left - last.left, pos.top - last.top);
			still = moved < 0.5 ? still + 1 : 0;
			last = pos;
			if (still >= 3 || now() - started >= maxMs) resolve();
			else frame(step);
		};
		frame(step);
	});
}
