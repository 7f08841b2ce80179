// The field menu of a date row: "Default" and each date format, the chosen one ticked.
import type { MenuItem } from 'brenmoor-ui';
import { listDateDisplayAsOptions } from '$lib/explorer/view-model/date-display';

export function metadataDateMenuItems(
	fieldId: string | undefined,
	stored: string | undefined,
	choose: (fieldId: string, formatId: string | null) => void,
	nowMs?: number
): MenuItem[] {
	if (fieldId === undefined) return [];
	return [
		{ type: 'action', id: 'metadata-display-as-default', label: 'Default', selected: stored === undefined, action: () => choose(fieldId, null) },
		{ type: 'separator' },
		...listDateDisplayAsOptions({ includeTime: true, nowMs }).map(
			(o): MenuItem => ({
				type: 'action',
				id: `metadata-display-as-${o.id}`,
				label: o.label,
				description: o.description,
				selected: o.id === stored,
				action: () => choose(fieldId, o.id)
			})
		)
	];
}
