// The Calendar view's card option, shared by its plug-in settings, its configuration row and the view.
import type { SettingsFieldSpec } from '../cards/card-settings';

export const CALENDAR_COMPACT_FIELD = {
	key: 'compactProperties',
	type: 'boolean',
	default: false,
	label: 'Compact properties',
	description: 'Show populated card properties inline with their icons in Month and Week views.'
} as const satisfies SettingsFieldSpec;
