// The "Display as" menus of date and number properties, as kit menu records.
import type { MenuActionItem, MenuItem } from 'brenmoor-ui';
import { hostDefaultDateDisplayAs, listDateDisplayAsOptions } from './date-display';
import { formatNumberWithAffix, NUMBER_PRESETS, type NumberCategory, type NumberDisplayConfig } from './number-display';

export function buildDateDisplayAsMenuItems(
	config: { displayAs?: string | null } | null | undefined,
	options: { onSelect(id: string): void; onClear?(): void; selectedId?: string | null; includeTime: boolean; nowMs?: number }
): MenuItem[] {
	const stored = options.selectedId ?? config?.displayAs ?? null;
	const formats = listDateDisplayAsOptions({ includeTime: options.includeTime, nowMs: options.nowMs });
	// A clearable menu marks only a stored choice; otherwise the host default stands in for none.
	const selected = options.onClear ? stored : (formats.some((f) => f.id === stored) ? stored : hostDefaultDateDisplayAs(options.includeTime));
	const items: MenuItem[] = formats.map((f) => ({
		type: 'action',
		id: `display-as-${f.id}`,
		label: f.label,
		description: f.description,
		selected: f.id === selected,
		action: () => options.onSelect(f.id)
	}));
	if (!options.onClear) return items;
	const onClear = options.onClear;
	return [{ type: 'action', id: 'display-as-default', label: 'Default', selected: !stored, action: () => onClear() }, { type: 'separator' }, ...items];
}

const SAMPLE = 123.45;

function presetItems(category: NumberCategory, selectedId: string | null | undefined, onSelect: (id: string) => void): MenuActionItem[] {
	return NUMBER_PRESETS.filter((p) => p.category === category).map((p) => ({
		type: 'action',
		id: p.id,
		label: formatNumberWithAffix(SAMPLE, { displayAs: p.id }),
		description: p.name,
		selected: p.id === selectedId,
		action: () => onSelect(p.id)
	}));
}

export function buildNumberDisplayAsMenuItems(
	config: NumberDisplayConfig | null | undefined,
	options: { onSelect(id: string | null): void; customItem: MenuItem }
): MenuItem[] {
	const selected = config?.displayAs ?? null;
	const sub = (id: string, label: string, items: MenuItem[]): MenuItem => ({ type: 'submenu', id, label, items });
	const items = (category: NumberCategory) => presetItems(category, selected, options.onSelect);
	return [
		{ type: 'action', id: 'number-plain', label: 'Number', selected: !selected, action: () => options.onSelect(null) },
		sub('number-currencies', 'Currencies', items('currency')),
		sub('number-measurements', 'Measurements', [
			sub('number-length', 'Length', items('length')),
			sub('number-mass', 'Mass', items('mass')),
			sub('number-volume', 'Volume', items('volume')),
			sub('number-temperature', 'Temperature', items('temperature'))
		]),
		sub('number-rates', 'Rates', items('rate')),
		sub('number-computing', 'Computing', items('computing')),
		{ type: 'separator' },
		options.customItem
	];
}
