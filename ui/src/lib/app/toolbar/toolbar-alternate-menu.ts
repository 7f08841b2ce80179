// The "Show as …" row of a path-bar item's own context menu.
import type { MenuItem } from 'brenmoor-ui';
import { getShowAsAlternateLabel } from './toolbar-alternate';

/** Puts the row above the menu's trailing remove block (its last separator), or at the end without one. */
export function withAlternateMenuItems(items: readonly MenuItem[], alternateKey: string | undefined, swap: () => void): MenuItem[] {
	const label = getShowAsAlternateLabel(alternateKey);
	if (!label) return [...items];
	const row: MenuItem = { type: 'action', id: 'show-as-alternate', label: `Show as ${label}`, action: swap };
	const at = items.findLastIndex((item) => item.type === 'separator');
	return at < 0 ? [...items, row] : [...items.slice(0, at), row, ...items.slice(at)];
}
