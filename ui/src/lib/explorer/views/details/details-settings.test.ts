// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import { DETAILS_PLUGIN_ID, detailsConfigurationItems, detailsSettings } from './details-settings';

const reader = (overrides: Record<string, unknown>, stored: Record<string, unknown>) => ({
	viewOption: <T,>(pluginId: string, key: string, fallback: T): T =>
		pluginId !== DETAILS_PLUGIN_ID ? fallback : ((key in overrides ? overrides[key] : key in stored ? stored[key] : fallback) as T)
});

describe('details settings', () => {
	it('reads each flag from the override, then the stored setting, then its default; non-flags count as the default', () => {
		expect(detailsSettings(reader({}, {}))).toEqual({ alternate: true, coloredGroups: false, columnBorders: false, rowBorders: false });
		expect(detailsSettings(reader({ showRowBorders: true }, { showRowBorders: false, alternateRowBackground: 'no' }))).toMatchObject({
			rowBorders: true,
			alternate: true
		});
	});

	it('offers compact rows, the calculation row and the four settings as rows that stay open', () => {
		const pane = { viewManager: { compactRows: false }, columns: { calculationRowVisible: true, setCalculationRowVisible: vi.fn() } };
		const set = vi.fn();
		const items = detailsConfigurationItems(pane, { get: (key, fallback) => (key === 'showColumnBorders' ? (true as never) : fallback), set });
		const rows = items.filter((i): i is Extract<MenuItem, { type: 'boolean' }> => i.type === 'boolean');
		expect(items.map((i) => (i.type === 'separator' ? '|' : 'id' in i && i.id))).toEqual([
			'compact-rows',
			'calculation-row',
			'|',
			'alternate-row-background',
			'show-colored-group-backgrounds',
			'show-column-borders',
			'show-row-borders'
		]);
		expect(rows.map((r) => [r.label, r.value])).toEqual([
			['Compact rows', false],
			['Calculation row', true],
			['Alternating background', true],
			['Colored groups', false],
			['Show column borders', true],
			['Show row borders', false]
		]);
		expect(rows.every((r) => r.preventClose)).toBe(true);
		void rows[0].onchange!(true);
		void rows[1].onchange!(false);
		void rows[5].onchange!(true);
		expect(pane.viewManager.compactRows).toBe(true);
		expect(pane.columns.setCalculationRowVisible).toHaveBeenCalledWith(false);
		expect(set).toHaveBeenCalledWith('showRowBorders', true);
	});
});
