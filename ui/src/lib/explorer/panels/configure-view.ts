// The Configure view panel's rules: item-size buttons for a mode, and the properties page's sections.
import { ITEM_SIZE_TICKS, ITEM_SIZE_TICK_LABELS } from '../view-model/view-manager.svelte';
import type { ColumnDefinition } from '../view-model/columns';

export const VISIBILITY_MODES = new Set(['details', 'thumbnails', 'masonry', 'gallery', 'boards']);
export const VISIBILITY_UNAVAILABLE = 'Property visibility is not available in this view yet';

export interface ItemSizeRow {
	buttons: { label: string; size: number; pressed: boolean }[];
	/** "Custom (N px)" when the effective size is none of the ticks. */
	note: string | null;
}

/** The "Item size" row of a mode, or null when the mode has no ticks. */
export function itemSizeRow(mode: string, effectiveSize: number): ItemSizeRow | null {
	const ticks = ITEM_SIZE_TICKS[mode];
	if (!ticks) return null;
	const buttons = ticks.map((size, i) => ({ label: ITEM_SIZE_TICK_LABELS[i], size, pressed: size === effectiveSize }));
	return { buttons, note: buttons.some((b) => b.pressed) ? null : `Custom (${effectiveSize} px)` };
}

export interface PropertySection {
	id: string;
	title: string;
	columns: { id: string; label: string; icon?: string | null; visible: boolean; property: boolean }[];
}

/**
 * The properties page: the visible columns in order, then hidden file columns, hidden Workspace
 * properties (in a Workspace) and one section per metadata provider with hidden columns, by name.
 */
export function propertySections(
	visible: readonly ColumnDefinition[],
	definitions: readonly ColumnDefinition[],
	inWorkspace: boolean,
	providerName: (providerId: string) => string
): PropertySection[] {
	const shown = new Set(visible.map((d) => d.id));
	const row = (d: ColumnDefinition, isVisible: boolean) => ({ id: d.id, label: d.label, icon: d.icon, visible: isVisible, property: !!d.property });
	const hidden = definitions.filter((d) => !shown.has(d.id));
	const sections: PropertySection[] = [
		{ id: 'visible', title: 'Visible', columns: visible.map((d) => row(d, true)) },
		{ id: 'built-in', title: 'Built-in', columns: hidden.filter((d) => !d.property && !d.metadata).map((d) => row(d, false)) }
	];
	if (inWorkspace) sections.push({ id: 'workspace', title: 'Workspace properties', columns: hidden.filter((d) => !!d.property).map((d) => row(d, false)) });
	const byProvider = new Map<string, ColumnDefinition[]>();
	for (const d of hidden) if (d.metadata) byProvider.set(d.metadata.providerId, [...(byProvider.get(d.metadata.providerId) ?? []), d]);
	const providers = [...byProvider.keys()].map((id) => ({ id, name: providerName(id) })).sort((a, b) => a.name.localeCompare(b.name));
	for (const p of providers) sections.push({ id: `meta:${p.id}`, title: p.name, columns: byProvider.get(p.id)!.map((d) => row(d, false)) });
	return sections;
}
