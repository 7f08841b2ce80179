export type PopoverSide = 'top' | 'bottom' | 'left' | 'right';
export type PopoverAlign = 'start' | 'end';
export type PopoverPlacement = PopoverSide | `${PopoverSide}-${PopoverAlign}`;
export type TooltipPlacement = PopoverPlacement | 'follow-cursor';

export interface AnchorRect {
	left: number;
	top: number;
	right: number;
	bottom: number;
	width: number;
	height: number;
}

export interface PositionOptions {
	placement?: PopoverPlacement;
	offset?: number;
	flip?: boolean;
	padding?: number;
	/** Window size; defaults to the current window. */
	viewport?: { width: number; height: number };
}

export interface PositionResult {
	x: number;
	y: number;
	placement: PopoverPlacement;
}

const OPPOSITE: Record<PopoverSide, PopoverSide> = { top: 'bottom', bottom: 'top', left: 'right', right: 'left' };

export function splitPlacement(placement: PopoverPlacement): { side: PopoverSide; align: PopoverAlign | 'center' } {
	const [side, align] = placement.split('-') as [PopoverSide, PopoverAlign | undefined];
	return { side, align: align ?? 'center' };
}

function viewportSize(): { width: number; height: number } {
	if (typeof window === 'undefined') return { width: 0, height: 0 };
	return { width: window.innerWidth, height: window.innerHeight };
}

function place(anchor: AnchorRect, width: number, height: number, side: PopoverSide, align: PopoverAlign | 'center', offset: number) {
	let x: number;
	let y: number;
	if (side === 'top' || side === 'bottom') {
		y = side === 'top' ? anchor.top - height - offset : anchor.bottom + offset;
		x = align === 'start' ? anchor.left : align === 'end' ? anchor.right - width : anchor.left + (anchor.width - width) / 2;
	} else {
		x = side === 'left' ? anchor.left - width - offset : anchor.right + offset;
		y = align === 'start' ? anchor.top : align === 'end' ? anchor.bottom - height : anchor.top + (anchor.height - height) / 2;
	}
	return { x, y };
}

function overflows(side: PopoverSide, x: number, y: number, width: number, height: number, vw: number, vh: number, p: number) {
	switch (side) {
		case 'bottom':
			return y + height > vh - p;
		case 'top':
			return y < p;
		case 'right':
			return x + width > vw - p;
		case 'left':
			return x < p;
	}
}

const clamp = (value: number, min: number, max: number) => Math.max(min, Math.min(value, max));

/** Places a panel of the given size next to an anchor rectangle in window coordinates. */
export function computePosition(anchor: AnchorRect, width: number, height: number, options: PositionOptions = {}): PositionResult {
	const { placement = 'bottom', offset = 0, flip = true, padding: p = 8 } = options;
	const { width: vw, height: vh } = options.viewport ?? viewportSize();
	let { side, align } = splitPlacement(placement);
	let { x, y } = place(anchor, width, height, side, align, offset);

	if (flip && overflows(side, x, y, width, height, vw, vh, p)) {
		side = OPPOSITE[side];
		({ x, y } = place(anchor, width, height, side, align, offset));
	}

	// A panel larger than the window keeps its start edge visible.
	x = clamp(x, p, vw - width - p);
	y = clamp(y, p, vh - height - p);

	return { x, y, placement: align === 'center' ? side : `${side}-${align}` };
}

export function rectOf(anchor: Element | AnchorRect): AnchorRect {
	if (typeof Element !== 'undefined' && anchor instanceof Element) {
		const r = anchor.getBoundingClientRect();
		return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
	}
	return anchor as AnchorRect;
}

/** Where a pointer-following tooltip of the given size sits, kept inside the window. */
export function followCursorPosition(
	pointer: { x: number; y: number },
	size: { width: number; height: number },
	viewport: { width: number; height: number }
): { x: number; y: number } {
	let x = pointer.x + 12;
	let y = pointer.y + 16;
	if (x + size.width > viewport.width - 8) x = pointer.x - 12 - size.width;
	if (y + size.height > viewport.height - 8) y = pointer.y - 16 - size.height;
	return { x, y };
}
