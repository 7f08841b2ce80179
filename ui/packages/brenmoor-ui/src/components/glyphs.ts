import { QrxIcons } from '../icons/system-icons';

// Glyphs the kit's own components draw: the kit icon constants plus the filled marks of toasts.
export const KitGlyphs = {
	...QrxIcons,
	minus: 'mdi:minus',
	conflict: 'mdi:file-alert',
	successFilled: 'mdi:check-circle',
	errorFilled: 'mdi:alert-circle',
	warningFilled: 'mdi:alert',
	infoFilled: 'mdi:information'
} as const;
