// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import {
	createViewModeCommandEntry,
	createViewModeGroupEntry,
	getShowAsAlternateLabel,
	resolvePathBarAlternateKey,
	swapPathBarItemsAtAlternate,
	type ToolbarItemEntry
} from './toolbar-alternate';
import { withAlternateMenuItems } from './toolbar-alternate-menu';

describe('path-bar alternates', () => {
	it.each<[string, ToolbarItemEntry, string | undefined]>([
		['the dropdown', createViewModeCommandEntry(), 'builtin:viewMode'],
		['the group', createViewModeGroupEntry(), 'command:core.view.mode'],
		['the dropdown without a named alternate', { type: 'command', commandId: 'core.view.mode' }, 'builtin:viewMode'],
		['the group without a named alternate', { type: 'builtinButtonGroup', preset: 'viewMode' }, 'command:core.view.mode'],
		['an entry naming an unknown alternate', { type: 'command', commandId: 'core.view.mode', alternate: 'builtin:other' }, undefined],
		['another command', { type: 'command', commandId: 'core.nav.up' }, undefined],
		['a separator', { type: 'separator' }, undefined]
	])('%s resolves its alternate', (_, entry, key) => {
		expect(resolvePathBarAlternateKey(entry)).toBe(key);
	});

	it('labels the two forms and nothing else', () => {
		expect([getShowAsAlternateLabel('builtin:viewMode'), getShowAsAlternateLabel('command:core.view.mode'), getShowAsAlternateLabel('command:x')]).toEqual(['group', 'dropdown', undefined]);
	});

	it('swaps the dropdown at index 3 for the group and leaves everything else alone', () => {
		const items: ToolbarItemEntry[] = [
			{ type: 'command', commandId: 'a' },
			{ type: 'separator' },
			{ type: 'spacer' },
			{ type: 'command', commandId: 'core.view.mode', config: { showLabel: true } },
			{ type: 'customDropdown', groupId: 'g' }
		];
		const config = { version: 3 as const, items, customGroups: [{ id: 'g' }] };
		const swapped = swapPathBarItemsAtAlternate(config, 3)!;
		expect(swapped.items).toEqual([items[0], items[1], items[2], { type: 'builtinButtonGroup', preset: 'viewMode', alternate: 'command:core.view.mode' }, items[4]]);
		expect(swapped.customGroups).toBe(config.customGroups);
		expect(config.items[3]).toEqual({ type: 'command', commandId: 'core.view.mode', config: { showLabel: true } });
		expect(swapPathBarItemsAtAlternate(swapped, 3)!.items[3]).toEqual(createViewModeCommandEntry());
		expect([swapPathBarItemsAtAlternate(config, 0), swapPathBarItemsAtAlternate(config, 9)]).toEqual([undefined, undefined]);
	});

	it('adds "Show as" above the trailing remove block, or at the end', () => {
		const swap = vi.fn();
		const menu: MenuItem[] = [
			{ type: 'action', id: 'label', label: 'Show label' },
			{ type: 'separator' },
			{ type: 'action', id: 'icon', label: 'Icon' },
			{ type: 'separator' },
			{ type: 'action', id: 'remove', label: 'Remove' }
		];
		const ids = (items: MenuItem[]) => items.map((i) => ('id' in i ? i.id : i.type));
		const out = withAlternateMenuItems(menu, 'builtin:viewMode', swap);
		expect(ids(out)).toEqual(['label', 'separator', 'icon', 'show-as-alternate', 'separator', 'remove']);
		const row = out[3] as Extract<MenuItem, { type: 'action' }>;
		expect(row.label).toBe('Show as group');
		row.action?.();
		expect(swap).toHaveBeenCalledOnce();
		expect(ids(withAlternateMenuItems([menu[0]], 'command:core.view.mode', swap))).toEqual(['label', 'show-as-alternate']);
		expect(withAlternateMenuItems(menu, undefined, swap)).toEqual(menu);
	});
});
