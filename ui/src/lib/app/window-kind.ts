export type WindowKind = 'main' | 'settings' | 'author' | 'unknown';

const WINDOW_PREFIX = 'window-';

export function windowKindFromLabel(label: string): WindowKind {
	if (label === 'main') return 'main';
	if (label.startsWith(WINDOW_PREFIX) && label.length > WINDOW_PREFIX.length) return 'main';
	if (label === 'quorex-settings') return 'settings';
	if (label === 'quorex-author') return 'author';
	return 'unknown';
}
