import type { MenuItem } from './types';

/** Keys of the rows that arrow keys visit, in order: rows by id, group buttons as "g<index>:<id>". */
export function navigableKeys(items: MenuItem[]): string[] {
	const keys: string[] = [];
	items.forEach((item, index) => {
		switch (item.type) {
			case 'action':
			case 'boolean':
			case 'submenu':
			case 'custom':
				if (!item.disabled) keys.push(item.id);
				break;
			case 'group':
				if (item.disabled) break;
				for (const button of item.items) {
					if (button.type !== 'separator' && !button.disabled) keys.push(`g${index}:${button.id}`);
				}
		}
	});
	return keys;
}

export function moveActive(keys: string[], current: string | null, key: string): string | null {
	if (keys.length === 0) return null;
	const at = current === null ? -1 : keys.indexOf(current);
	switch (key) {
		case 'ArrowDown':
			return at < 0 ? keys[0] : keys[(at + 1) % keys.length];
		case 'ArrowUp':
			return at < 0 ? keys[keys.length - 1] : keys[(at - 1 + keys.length) % keys.length];
		case 'Home':
			return keys[0];
		case 'End':
			return keys[keys.length - 1];
	}
	return current;
}

export interface Size {
	width: number;
	height: number;
}

const MARGIN = 8;

export function rootMenuPosition(
	x: number,
	y: number,
	panel: Size,
	viewport: Size,
	anchor: 'start' | 'end',
	side: string
): { left: number; top: number } {
	let left = x;
	if (side === 'left') left = x - panel.width;
	else if (side === 'right') left = x;
	else if (anchor === 'end') left = x - panel.width;
	let top = side === 'top' ? y - panel.height : y;
	left = Math.min(Math.max(MARGIN, left), Math.max(MARGIN, viewport.width - panel.width - MARGIN));
	top = Math.min(Math.max(MARGIN, top), Math.max(MARGIN, viewport.height - panel.height - MARGIN));
	return { left, top };
}

export function childMenuPosition(
	row: { left: number; right: number; top: number },
	panel: Size,
	viewport: Size
): { left: number; top: number } {
	const GAP = 6;
	let left: number;
	if (row.right + GAP + panel.width <= viewport.width - MARGIN) left = row.right + GAP;
	else if (row.left - GAP - panel.width >= MARGIN) left = row.left - GAP - panel.width;
	else left = Math.min(Math.max(MARGIN, row.right + GAP), Math.max(MARGIN, viewport.width - panel.width - MARGIN));
	const top = Math.min(Math.max(MARGIN, row.top), Math.max(MARGIN, viewport.height - panel.height - MARGIN));
	return { left, top };
}
