// How a key combination is shown: symbols on mac, "+"-joined labels elsewhere.
import { getPlatform, parseShortcut, type ParsedShortcut, type ShortcutKeyEvent, type ShortcutPlatform } from './shortcut-parser';

const KEY_NAMES: Record<string, [mac: string, other: string]> = {
	arrowup: ['↑', '↑'],
	arrowdown: ['↓', '↓'],
	arrowleft: ['←', '←'],
	arrowright: ['→', '→'],
	escape: ['⎋', 'Esc'],
	enter: ['↩', 'Enter'],
	tab: ['⇥', 'Tab'],
	backspace: ['⌫', 'Backspace'],
	delete: ['⌦', 'Delete'],
	space: ['␣', 'Space'],
	' ': ['␣', 'Space'],
	pageup: ['⇞', 'Page Up'],
	pagedown: ['⇟', 'Page Down'],
	home: ['↖', 'Home'],
	end: ['↘', 'End'],
	capslock: ['⇪', 'Caps']
};

function keyName(key: string, platform: ShortcutPlatform): string {
	const named = KEY_NAMES[key];
	if (named) return platform === 'mac' ? named[0] : named[1];
	if (key.length === 1) return key.toUpperCase();
	if (/^f\d+$/.test(key)) return key.toUpperCase();
	return key[0].toUpperCase() + key.slice(1);
}

function modifierParts(m: { ctrl: boolean; alt: boolean; shift: boolean; meta: boolean }, platform: ShortcutPlatform): string[] {
	const parts: string[] = [];
	if (platform === 'mac') {
		if (m.ctrl) parts.push('⌃');
		if (m.alt) parts.push('⌥');
		if (m.shift) parts.push('⇧');
		if (m.meta) parts.push('⌘');
		return parts;
	}
	if (m.ctrl) parts.push('Ctrl');
	if (m.alt) parts.push('Alt');
	if (m.shift) parts.push('Shift');
	if (m.meta) parts.push(platform === 'windows' ? 'Win' : 'Super');
	return parts;
}

export function formatParsedShortcut(parsed: ParsedShortcut, platform: ShortcutPlatform = getPlatform()): string {
	const parts = modifierParts(parsed, platform);
	if (parsed.key !== '') parts.push(keyName(parsed.key, platform));
	return parts.join(platform === 'mac' ? '' : '+');
}

export function formatShortcut(text: string, platform: ShortcutPlatform = getPlatform()): string {
	return formatParsedShortcut(parseShortcut(text, platform), platform);
}

export function getRecordingHint(platform: ShortcutPlatform = getPlatform()): string {
	return platform === 'mac'
		? 'Press a key combination (⌘, ⌥, ⌃, ⇧ + key)'
		: 'Press a key combination (Ctrl, Alt, Shift + key)';
}

export function formatModifiersOnly(event: ShortcutKeyEvent, platform: ShortcutPlatform = getPlatform()): string {
	const parts = modifierParts(
		{ ctrl: event.ctrlKey, alt: event.altKey, shift: event.shiftKey, meta: event.metaKey },
		platform
	);
	if (parts.length === 0) return 'Press modifiers...';
	return platform === 'mac' ? parts.join('') : parts.join('+') + '+...';
}
