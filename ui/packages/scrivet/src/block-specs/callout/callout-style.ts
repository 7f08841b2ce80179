// A callout type's icon and accent colour; unknown types keep a neutral look.
import { normalizeCalloutType } from './syntax';

const ICONS: Record<string, string> = {
	note: 'brenmoor-mono:circle-info',
	tip: 'brenmoor-mono:sparkles',
	important: 'brenmoor-mono:star',
	warning: 'brenmoor-mono:warning',
	caution: 'brenmoor-mono:warning',
	success: 'brenmoor-mono:circle-check',
	error: 'brenmoor-mono:circle-error'
};

const ACCENTS: Record<string, string> = {
	note: 'var(--option-blue, #3b82f6)',
	tip: 'var(--semantic-success, #22c55e)',
	important: 'var(--option-purple, #a855f7)',
	warning: 'var(--semantic-warning, #f59e0b)',
	caution: 'var(--semantic-warning, #f59e0b)',
	success: 'var(--semantic-success, #22c55e)',
	error: 'var(--semantic-error, #ef4444)'
};

export interface CalloutAccent {
	bar: string;
	text: string;
	background: string;
}

export function calloutIconFor(type: string): string {
	return ICONS[normalizeCalloutType(type)] ?? 'brenmoor-mono:circle-help';
}

export function calloutAccentFor(type: string): CalloutAccent {
	const c = ACCENTS[normalizeCalloutType(type)];
	if (!c) return { bar: 'var(--border-emphasis, #8888)', text: 'var(--text-primary, inherit)', background: 'var(--surface-overlay, rgba(127, 127, 127, 0.06))' };
	return { bar: c, text: c, background: `color-mix(in srgb, ${c} 5%, transparent)` };
}
