// Key-combination texts: "+"-joined modifier words and one key, "CmdOrCtrl" per platform.
import { currentAppPlatform } from '../platform';

export type ShortcutPlatform = 'mac' | 'windows' | 'linux';

export interface PlatformShortcuts {
	mac?: string;
	windows?: string;
	linux?: string;
	default?: string;
}

export type ShortcutDefinition = string | PlatformShortcuts;

export interface ParsedShortcut {
	key: string;
	ctrl: boolean;
	meta: boolean;
	alt: boolean;
	shift: boolean;
	original: string;
}

/** The key-event fields matching reads. */
export interface ShortcutKeyEvent {
	key: string;
	code?: string;
	ctrlKey: boolean;
	metaKey: boolean;
	altKey: boolean;
	shiftKey: boolean;
}

export function detectPlatform(): ShortcutPlatform {
	const p = currentAppPlatform();
	return p === 'macos' ? 'mac' : p;
}

let cached: ShortcutPlatform | null = null;

export function getPlatform(): ShortcutPlatform {
	cached ??= detectPlatform();
	return cached;
}

const KEY_ALIASES: Record<string, string> = {
	esc: 'escape',
	del: 'delete',
	ins: 'insert',
	pgup: 'pageup',
	pgdn: 'pagedown',
	pgdown: 'pagedown',
	up: 'arrowup',
	down: 'arrowdown',
	left: 'arrowleft',
	right: 'arrowright',
	return: 'enter',
	space: ' ',
	spacebar: ' ',
	plus: '+',
	minus: '-',
	equals: '=',
	backquote: '`',
	backtick: '`',
	tilde: '`'
};

export function normalizeKey(key: string): string {
	const k = key.toLowerCase().trim();
	// A lone space must survive the trim.
	if (k === '' && key.length > 0 && key.trim() === '') return ' ';
	return KEY_ALIASES[k] ?? k;
}

export function resolveDefinition(definition: ShortcutDefinition, platform: ShortcutPlatform = getPlatform()): string | undefined {
	if (typeof definition === 'string') return definition;
	if (!definition || typeof definition !== 'object') return undefined;
	return definition[platform] ?? definition.default;
}

export function parseShortcut(text: string, platform: ShortcutPlatform = getPlatform()): ParsedShortcut {
	const parsed: ParsedShortcut = { key: '', ctrl: false, meta: false, alt: false, shift: false, original: text };
	for (const raw of text.split('+')) {
		const part = raw.trim().toLowerCase();
		switch (part) {
			case 'cmdorctrl':
			case 'commandorcontrol':
				if (platform === 'mac') parsed.meta = true;
				else parsed.ctrl = true;
				break;
			case 'ctrl':
			case 'control':
				parsed.ctrl = true;
				break;
			case 'cmd':
			case 'command':
			case 'meta':
			case 'super':
			case 'win':
			case 'windows':
				parsed.meta = true;
				break;
			case 'alt':
			case 'option':
			case 'opt':
				parsed.alt = true;
				break;
			case 'shift':
				parsed.shift = true;
				break;
			default:
				parsed.key = normalizeKey(part);
		}
	}
	return parsed;
}

function codeKey(code: string | undefined): string {
	if (!code) return '';
	return code.toLowerCase().replace('key', '').replace('digit', '');
}

export function matchesEvent(parsed: ParsedShortcut, event: ShortcutKeyEvent): boolean {
	if (parsed.key === '') return false;
	if (event.ctrlKey !== parsed.ctrl || event.metaKey !== parsed.meta) return false;
	if (event.altKey !== parsed.alt || event.shiftKey !== parsed.shift) return false;
	if (normalizeKey(event.key ?? '') === parsed.key) return true;
	return codeKey(event.code) === parsed.key;
}

const upperFirst = (s: string) => (s ? s[0].toUpperCase() + s.slice(1) : s);

export function stringifyShortcut(parsed: ParsedShortcut, platform: ShortcutPlatform = getPlatform()): string {
	const parts: string[] = [];
	if (parsed.ctrl) parts.push('Ctrl');
	if (parsed.meta) parts.push(platform === 'mac' ? 'Cmd' : 'Meta');
	if (parsed.alt) parts.push(platform === 'mac' ? 'Option' : 'Alt');
	if (parsed.shift) parts.push('Shift');
	parts.push(upperFirst(parsed.key));
	return parts.join('+');
}

export function canonicalizeShortcut(parsed: ParsedShortcut): string {
	const parts: string[] = [];
	if (parsed.ctrl) parts.push('ctrl');
	if (parsed.meta) parts.push('meta');
	if (parsed.alt) parts.push('alt');
	if (parsed.shift) parts.push('shift');
	parts.push(parsed.key);
	return parts.join('+');
}

export function getCanonicalShortcut(definition: ShortcutDefinition, platform: ShortcutPlatform = getPlatform()): string | undefined {
	const text = resolveDefinition(definition, platform);
	return text === undefined ? undefined : canonicalizeShortcut(parseShortcut(text, platform));
}
