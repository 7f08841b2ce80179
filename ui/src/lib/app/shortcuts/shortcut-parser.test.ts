// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { canonicalizeShortcut, getCanonicalShortcut, matchesEvent, normalizeKey, parseShortcut, resolveDefinition, stringifyShortcut, type ShortcutPlatform } from './shortcut-parser';
import { formatModifiersOnly, formatShortcut, getRecordingHint } from './shortcut-display';

const ev = (key: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey', boolean>> = {}, code?: string) => ({
	key,
	code,
	ctrlKey: false,
	metaKey: false,
	altKey: false,
	shiftKey: false,
	...mods
});

describe('shortcut texts', () => {
	it.each<[string, ShortcutPlatform, string, string, string]>([
		// text, platform, canonical, normalised text, display
		['CmdOrCtrl+Shift+B', 'windows', 'ctrl+shift+b', 'Ctrl+Shift+B', 'Ctrl+Shift+B'],
		['CmdOrCtrl+Shift+B', 'mac', 'meta+shift+b', 'Cmd+Shift+B', '⇧⌘B'],
		['commandorcontrol + alt + left', 'linux', 'ctrl+alt+arrowleft', 'Ctrl+Alt+Arrowleft', 'Ctrl+Alt+←'],
		['Super+Ctrl+Esc', 'linux', 'ctrl+meta+escape', 'Ctrl+Meta+Escape', 'Ctrl+Super+Esc'],
		['Win+Space', 'windows', 'meta+ ', 'Meta+ ', 'Win+Space'],
		['Option+Cmd+PgDn', 'mac', 'meta+alt+pagedown', 'Cmd+Option+Pagedown', '⌥⌘⇟'],
		['Ctrl+Plus', 'linux', 'ctrl++', 'Ctrl++', 'Ctrl++'],
		['Ctrl+Shift+Tab', 'mac', 'ctrl+shift+tab', 'Ctrl+Shift+Tab', '⌃⇧⇥'],
		['Alt+F5', 'windows', 'alt+f5', 'Alt+F5', 'Alt+F5'],
		['Ctrl+A+Home', 'linux', 'ctrl+home', 'Ctrl+Home', 'Ctrl+Home'],
		['CmdOrCtrl+,', 'linux', 'ctrl+,', 'Ctrl+,', 'Ctrl+,']
	])('%s on %s', (text, platform, canonical, normalised, display) => {
		const parsed = parseShortcut(text, platform);
		expect(canonicalizeShortcut(parsed)).toBe(canonical);
		expect(stringifyShortcut(parsed, platform)).toBe(normalised);
		expect(formatShortcut(text, platform)).toBe(display);
	});

	it.each([
		['esc', 'escape'],
		['Del', 'delete'],
		['pgdown', 'pagedown'],
		['Return', 'enter'],
		['spacebar', ' '],
		[' ', ' '],
		['minus', '-'],
		['Tilde', '`'],
		['KeyA', 'keya']
	])('normalises the key %j to %j', (key, expected) => expect(normalizeKey(key)).toBe(expected));

	it('resolves platform records to the platform field, then the default, else nothing', () => {
		const record = { mac: 'Cmd+[', default: 'Alt+Left' };
		expect(resolveDefinition(record, 'windows')).toBe('Alt+Left');
		expect(formatShortcut(resolveDefinition(record, 'windows')!, 'windows')).toBe('Alt+←');
		expect(resolveDefinition(record, 'mac')).toBe('Cmd+[');
		expect(resolveDefinition({ mac: 'Cmd+K' }, 'windows')).toBeUndefined();
		expect(getCanonicalShortcut({ mac: 'Cmd+K' }, 'linux')).toBeUndefined();
	});

	it('matches modifiers exactly, then the key or the physical key code', () => {
		const shiftOne = parseShortcut('Shift+1', 'linux');
		expect(matchesEvent(shiftOne, ev('!', { shiftKey: true }, 'Digit1'))).toBe(true);
		expect(matchesEvent(parseShortcut('Ctrl+A', 'linux'), ev('q', { ctrlKey: true }, 'KeyA'))).toBe(true);
		expect(matchesEvent(parseShortcut('Ctrl+A', 'linux'), ev('a', { ctrlKey: true, shiftKey: true }, 'KeyA'))).toBe(false);
		expect(matchesEvent(parseShortcut('Ctrl+A', 'mac'), ev('a', { metaKey: true }))).toBe(false);
		expect(matchesEvent(parseShortcut('CmdOrCtrl+A', 'mac'), ev('a', { metaKey: true }))).toBe(true);
		expect(matchesEvent(parseShortcut('Ctrl+', 'linux'), ev('+', { ctrlKey: true }))).toBe(false);
		expect(matchesEvent(parseShortcut('Space', 'linux'), ev(' ', {}, 'Space'))).toBe(true);
	});

	it('gives the recording aids per platform', () => {
		expect(getRecordingHint('mac')).toBe('Press a key combination (⌘, ⌥, ⌃, ⇧ + key)');
		expect(getRecordingHint('linux')).toBe('Press a key combination (Ctrl, Alt, Shift + key)');
		expect(formatModifiersOnly(ev('Shift', { shiftKey: true, metaKey: true }), 'mac')).toBe('⇧⌘');
		expect(formatModifiersOnly(ev('Control', { ctrlKey: true, altKey: true }), 'linux')).toBe('Ctrl+Alt+...');
		expect(formatModifiersOnly(ev('a'), 'windows')).toBe('Press modifiers...');
	});
});
