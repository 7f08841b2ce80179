import { splitPlacement, type PopoverPlacement, type PopoverSide } from '../../overlay/position';

export interface DropdownMenuPoint {
	x: number;
	y: number;
	anchor: 'start' | 'end';
	side: PopoverSide;
}

const GAP = 4;

/** Where a dropdown button opens its menu, from the trigger's box and the placement. */
export function dropdownMenuPoint(rect: DOMRectReadOnly | { left: number; top: number; right: number; bottom: number; width: number }, placement: PopoverPlacement): DropdownMenuPoint {
	const { side, align } = splitPlacement(placement);
	switch (side) {
		case 'bottom':
			return align === 'end'
				? { x: rect.right, y: rect.bottom + GAP, anchor: 'end', side }
				: { x: rect.left, y: rect.bottom + GAP, anchor: 'start', side };
		case 'top': {
			const x = align === 'end' ? rect.right : align === 'start' ? rect.left : rect.left + rect.width / 2;
			return { x, y: rect.top - GAP, anchor: align === 'end' ? 'end' : 'start', side };
		}
		case 'left':
			return { x: rect.left - GAP, y: align === 'end' ? rect.bottom : rect.top, anchor: 'end', side };
		case 'right':
			return { x: rect.right + GAP, y: align === 'end' ? rect.bottom : rect.top, anchor: 'start', side };
	}
}
