// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ShortcutManager } from '$lib/app/shortcuts/shortcut-manager';
import { bindingKeys, emptyShortcutsText, filterShortcutSections, recorderStep, removeSlot, setSlot } from './shortcuts-page.logic';

const key = (k: string, mods: Partial<Record<'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey', boolean>> = {}) => ({
	key: k,
	ctrlKey: false,
	altKey: false,
	shiftKey: false,
	metaKey: false,
	...mods
});

function manager() {
	const store = new Map<string, unknown>();
	const announce = vi.fn();
	const shortcuts = new ShortcutManager({
		platform: 'linux',
		announce,
		openStore: async () => ({ get: async (k) => store.get(k), set: async (k, v) => void store.set(k, v), save: async () => {} })
	});
	const handler = () => {};
	shortcuts.registerAll([
		{ id: 'core.file.copy', label: 'Copy', defaults: ['CmdOrCtrl+C'], handler },
		{ id: 'core.file.paste', label: 'Paste', description: 'Paste the Copy buffer', defaults: ['CmdOrCtrl+V'], handler },
		{ id: 'core.nav.back', label: 'Back', defaults: ['Alt+ArrowLeft', 'Backspace', 'BrowserBack'], section: 'Navigation', handler },
		{ id: 'plugin.x.run', label: 'Run X', section: 'Plugins', subsection: 'X', handler }
	]);
	return { shortcuts, store, announce };
}

describe('the recorder', () => {
	const holderOf = (shortcuts: ShortcutManager) => (text: string) => shortcuts.checkConflict(text)?.existingActionLabel ?? null;

	it.each([
		['Alt+Tab is reserved', key('Tab', { altKey: true }), 'linux', { kind: 'hint', text: 'Alt+Tab is reserved' }],
		['Ctrl+Alt+Delete is reserved', key('Delete', { ctrlKey: true, altKey: true }), 'linux', { kind: 'hint', text: 'Ctrl+Alt+Delete is reserved' }],
		['Cmd+Q is reserved on macOS', key('q', { metaKey: true }), 'mac', { kind: 'hint', text: '⌘Q is reserved' }],
		['"k" alone gives "K"', key('k'), 'linux', { kind: 'set', text: 'K' }],
		['F5 keeps its name', key('F5', { shiftKey: true }), 'linux', { kind: 'set', text: 'Shift+F5' }],
		['Super on Linux records as Cmd', key('e', { metaKey: true, ctrlKey: true }), 'linux', { kind: 'set', text: 'Ctrl+Cmd+E' }],
		['held Ctrl and Shift', key('Shift', { ctrlKey: true, shiftKey: true }), 'linux', { kind: 'hint', text: 'Ctrl+Shift+...' }],
		['held Ctrl and Shift on macOS', key('Shift', { ctrlKey: true, shiftKey: true }), 'mac', { kind: 'hint', text: '⌃⇧' }],
		['Escape', key('Escape', { ctrlKey: true }), 'linux', { kind: 'cancel' }]
	] as const)('%s', (_name, event, platform, expected) => {
		expect(recorderStep(event, platform, () => null)).toEqual(expected);
	});

	it('refuses a combination held by another action, and by the action itself', () => {
		const { shortcuts } = manager();
		expect(recorderStep(key('c', { ctrlKey: true }), 'linux', holderOf(shortcuts))).toEqual({ kind: 'conflict', label: 'Copy' });
		expect(recorderStep(key('ArrowLeft', { altKey: true }), 'linux', holderOf(shortcuts))).toEqual({ kind: 'conflict', label: 'Back' });
	});
});

describe('slots', () => {
	it('removing the second of three keeps an empty entry inside and shows two bindings', async () => {
		const { shortcuts, store, announce } = manager();
		const shown = shortcuts.getShortcutsForAction('core.nav.back');
		await shortcuts.setOverride('core.nav.back', removeSlot(shown, 1));
		expect(store.get('shortcutOverrides')).toEqual({ 'core.nav.back': ['Alt+ArrowLeft', null, 'BrowserBack'] });
		expect(shortcuts.getShortcutsForAction('core.nav.back')).toEqual(['Alt+ArrowLeft', 'BrowserBack']);
		expect(announce).toHaveBeenCalled();
	});

	it('removing the only binding leaves an empty override', async () => {
		const { shortcuts } = manager();
		await shortcuts.setOverride('core.file.copy', removeSlot(shortcuts.getShortcutsForAction('core.file.copy'), 0));
		expect(shortcuts.getShortcutsForAction('core.file.copy')).toEqual([]);
		expect(shortcuts.hasOverride('core.file.copy')).toBe(true);
	});

	it.each([
		[['A'], 2, 'B', ['A', null, 'B']],
		[['A', 'B'], 0, null, [null, 'B']],
		[[], 0, 'K', ['K']]
	] as const)('sets slot %j[%i] to %j', (list, slot, value, expected) => {
		expect(setSlot(list, slot, value)).toEqual(expected);
	});

	it('a refused override names the holder and changes nothing', async () => {
		const { shortcuts } = manager();
		await expect(shortcuts.setOverride('core.file.paste', setSlot(['Ctrl+V'], 1, 'Ctrl+C'))).rejects.toThrow(
			'Shortcut "Ctrl+C" is already assigned to "Copy"'
		);
		expect(shortcuts.hasOverride('core.file.paste')).toBe(false);
	});
});

describe('search and key caps', () => {
	it('keeps actions whose label, description or id holds the text in any case', () => {
		const { shortcuts } = manager();
		const ids = (search: string) =>
			filterShortcutSections(shortcuts.getSections(), search).flatMap((s) => s.subsections.flatMap((sub) => sub.registrations.map((r) => r.id)));
		expect(ids('COPY')).toEqual(['core.file.copy', 'core.file.paste']);
		expect(ids('nav.')).toEqual(['core.nav.back']);
		expect(ids('  ')).toHaveLength(4);
		expect(ids('zzz')).toEqual([]);
		expect(emptyShortcutsText('zzz')).toBe('No shortcuts match "zzz"');
		expect(emptyShortcutsText('')).toBe('No shortcuts registered');
	});

	it('shows the primary modifier and arrows through the kit', () => {
		expect(bindingKeys('CmdOrCtrl+Shift+ArrowUp')).toBe('mod+Shift+up');
		expect(bindingKeys('Super+K')).toBe('mod+K');
	});
});
