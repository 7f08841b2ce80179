import { afterEach, describe, expect, it, vi } from 'vitest';
import { ShortcutManager, type ShortcutRegistration, type ShortcutStore } from './shortcut-manager';
import { installKeyboardShortcutHandler } from './keyboard-shortcut-handler';

const action = (id: string, extra: Partial<ShortcutRegistration> = {}): ShortcutRegistration => ({
	id,
	label: id,
	handler: () => {},
	...extra
});

const keydown = (key: string, init: KeyboardEventInit = {}) =>
	new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true, ...init });

function memoryStore(initial: Record<string, unknown> = {}) {
	const data: Record<string, unknown> = structuredClone(initial);
	const saved: Record<string, unknown>[] = [];
	const store: ShortcutStore = {
		get: async (key) => data[key],
		set: async (key, value) => void (data[key] = structuredClone(value)),
		save: async () => void saved.push(structuredClone(data))
	};
	return { store, data, saved };
}

afterEach(() => {
	document.body.innerHTML = '';
});

describe('ShortcutManager key handling', () => {
	it('tries matching actions by priority, then registration order, skipping failed conditions and handlers that decline', () => {
		const m = new ShortcutManager({ platform: 'windows' });
		const calls: string[] = [];
		m.registerAll([
			action('first', { defaults: ['Ctrl+K'], handler: () => void calls.push('first') }),
			action('declines', { defaults: ['Ctrl+K'], priority: 5, handler: () => (calls.push('declines'), false) }),
			action('gated', { defaults: ['Ctrl+K'], priority: 10, when: () => false, handler: () => void calls.push('gated') }),
			action('second', { defaults: ['Ctrl+K'], handler: () => void calls.push('second') })
		]);
		const e = keydown('k', { ctrlKey: true });
		expect(m.handleKeyDown(e)).toBe(true);
		expect(calls).toEqual(['declines', 'first']);
		expect(e.defaultPrevented).toBe(true);
		expect(m.checkConflict('Ctrl+K')).toEqual({ shortcut: 'Ctrl+K', existingActionId: 'first', existingActionLabel: 'first' });
	});

	it('keeps the default prevented after a declining handler, and leaves it when the action allows it', () => {
		const m = new ShortcutManager({ platform: 'linux' });
		m.register(action('declines', { defaults: ['Alt+X'], handler: () => false }));
		m.register(action('zoom', { defaults: ['Alt+Z'], allowDefault: true }));
		const declined = keydown('x', { altKey: true });
		expect(m.handleKeyDown(declined)).toBe(false);
		expect(declined.defaultPrevented).toBe(true);
		const allowed = keydown('z', { altKey: true });
		expect(m.handleKeyDown(allowed)).toBe(true);
		expect(allowed.defaultPrevented).toBe(false);
	});

	it.each([
		['a text field', '<input id="t">'],
		['a text area', '<textarea id="t"></textarea>'],
		['a drop-down list', '<select id="t"></select>'],
		['editable content', '<div contenteditable="true"><span id="t">x</span></div>'],
		['an open modal dialog', '<div role="dialog" aria-modal="true"></div><button id="t"></button>']
	])('triggers nothing while the focus is in %s', (_name, html) => {
		document.body.innerHTML = html;
		const m = new ShortcutManager({ platform: 'linux' });
		const handler = vi.fn();
		m.register(action('a', { defaults: ['Ctrl+S'], handler }));
		const stop = installKeyboardShortcutHandler(m);
		const e = keydown('s', { ctrlKey: true });
		document.getElementById('t')!.dispatchEvent(e);
		stop();
		expect(handler).not.toHaveBeenCalled();
		expect(e.defaultPrevented).toBe(false);
	});

	it('runs from the window listener for a plain target and stops when removed', () => {
		document.body.innerHTML = '<button id="t"></button><div role="dialog" aria-modal="false"></div>';
		const m = new ShortcutManager({ platform: 'linux' });
		const handler = vi.fn();
		m.register(action('a', { defaults: ['Ctrl+S'], handler }));
		const stop = installKeyboardShortcutHandler(m);
		document.getElementById('t')!.dispatchEvent(keydown('s', { ctrlKey: true }));
		stop();
		document.getElementById('t')!.dispatchEvent(keydown('s', { ctrlKey: true }));
		expect(handler).toHaveBeenCalledTimes(1);
	});
});

describe('ShortcutManager registrations and overrides', () => {
	it('keeps the first registration of an id and uses at most 3 defaults resolved for the platform', () => {
		const m = new ShortcutManager({ platform: 'windows' });
		m.register(action('a', { label: 'First', defaults: ['F1', { mac: 'Cmd+2' }, { mac: 'Cmd+3', default: 'Ctrl+3' }, 'F4'] }));
		m.register(action('a', { label: 'Second', defaults: ['F9'] }));
		expect(m.get('a')?.label).toBe('First');
		expect(m.getShortcutsForAction('a')).toEqual(['F1', 'Ctrl+3']);
		expect(m.getDisplayShortcuts('a')).toEqual(['F1', 'Ctrl+3']);
		expect(m.handleKeyDown(keydown('F4'))).toBe(false);
	});

	it('clears a binding with an override of [null] and brings the defaults back on reset', async () => {
		const m = new ShortcutManager({ platform: 'linux' });
		m.register(action('a', { defaults: ['Ctrl+B'] }));
		await m.setOverride('a', [null]);
		expect(m.hasOverride('a')).toBe(true);
		expect(m.getDisplayShortcut('a')).toBeNull();
		expect(m.handleKeyDown(keydown('b', { ctrlKey: true }))).toBe(false);
		await m.resetToDefault('a');
		expect(m.hasOverride('a')).toBe(false);
		expect(m.getDisplayShortcut('a')).toBe('Ctrl+B');
	});

	it('refuses an override that another action holds and changes nothing', async () => {
		const m = new ShortcutManager({ platform: 'linux' });
		m.register(action('copy', { label: 'Copy', defaults: ['CmdOrCtrl+C'] }));
		m.register(action('other', { defaults: ['Ctrl+O'] }));
		await expect(m.setOverride('other', ['Alt+1', 'ctrl + c'])).rejects.toThrow('Shortcut "ctrl + c" is already assigned to "Copy"');
		expect(m.hasOverride('other')).toBe(false);
		await m.setOverride('copy', ['Ctrl+C', 'Ctrl+Insert']);
		expect(m.getShortcutsForAction('copy')).toEqual(['Ctrl+C', 'Ctrl+Insert']);
	});

	it('forgets the holder of a combination when it is unregistered by prefix', () => {
		const m = new ShortcutManager({ platform: 'linux' });
		m.registerAll([action('acme.module.x', { defaults: ['Alt+M'] }), action('acmeother', { defaults: ['Alt+N'] }), action('b', { defaults: ['Alt+M'] })]);
		m.unregisterByPrefix('acme.');
		expect(m.getAllRegistrations().map((r) => r.id)).toEqual(['acmeother', 'b']);
		expect(m.checkConflict('Alt+M')?.existingActionId).toBe('b');
	});

	it('reads the key combinations of many registrations once, when first asked for, and sees later ones', () => {
		const m = new ShortcutManager({ platform: 'windows' });
		const read = vi.spyOn(m, 'getShortcutsForAction');
		for (let i = 0; i < 40; i++) m.register(action(`a${i}`, { defaults: [`Ctrl+Shift+F${(i % 12) + 1}`] }));
		expect(read).not.toHaveBeenCalled();
		expect(m.checkConflict('Ctrl+Shift+F1')?.existingActionId).toBe('a0');
		expect(m.checkConflict('Ctrl+Shift+F2')?.existingActionId).toBe('a1');
		expect(read).toHaveBeenCalledTimes(40);
		const calls: string[] = [];
		m.register(action('late', { defaults: ['Ctrl+J'], handler: () => void calls.push('late') }));
		expect(m.handleKeyDown(keydown('j', { ctrlKey: true }))).toBe(true);
		expect(calls).toEqual(['late']);
	});

	it('groups for the settings page: Builtin and General first, the rest sorted, labels in locale order', () => {
		const m = new ShortcutManager({ platform: 'linux' });
		m.registerAll([
			action('1', { label: 'Zoom', section: 'Tabs', subsection: 'p2' }),
			action('2', { label: 'éclair', section: 'Tabs', subsection: 'p2' }),
			action('3', { label: 'Back' }),
			action('4', { label: 'Apple', section: 'Docks', subsection: 'General' }),
			action('5', { label: 'Open', section: 'Tabs', subsection: 'a1' })
		]);
		const view = m.getSections().map((s) => [s.id, s.subsections.map((sub) => [sub.id, sub.registrations.map((r) => r.label)])]);
		expect(view).toEqual([
			['Builtin', [['General', ['Back']]]],
			['Docks', [['General', ['Apple']]]],
			['Tabs', [['a1', ['Open']], ['p2', ['éclair', 'Zoom']]]]
		]);
	});
});

describe('ShortcutManager persistence', () => {
	it('loads stored overrides, also for actions registered later, and writes the whole map then announces', async () => {
		const { store, data, saved } = memoryStore({ shortcutOverrides: { later: ['Alt+L'], a: ['Ctrl+9', 7, null, 'x'] } });
		const announce = vi.fn();
		const m = new ShortcutManager({ platform: 'linux', openStore: async () => store, announce });
		m.register(action('a', { defaults: ['Ctrl+1'] }));
		await m.ready();
		expect(m.getShortcutsForAction('a')).toEqual(['Ctrl+9']);
		m.register(action('later', { defaults: ['Alt+Q'] }));
		expect(m.getShortcutsForAction('later')).toEqual(['Alt+L']);
		await m.setOverride('a', ['Ctrl+2']);
		expect(data).toEqual({ shortcutOverrides: { later: ['Alt+L'], a: ['Ctrl+2'] } });
		expect(saved).toHaveLength(1);
		expect(announce).toHaveBeenCalledTimes(1);
	});

	it('stays usable with the defaults when the file cannot be read or written', async () => {
		const failing: ShortcutStore = {
			get: async () => Promise.reject(new Error('unreadable')),
			set: async () => Promise.reject(new Error('read-only')),
			save: async () => {}
		};
		const m = new ShortcutManager({ platform: 'linux', openStore: async () => failing });
		m.register(action('a', { defaults: ['Ctrl+1'] }));
		await m.ready();
		expect(m.isReady).toBe(true);
		await m.setOverride('a', ['Ctrl+2']);
		expect(m.getShortcutsForAction('a')).toEqual(['Ctrl+2']);
	});

	it('takes another window\'s change on reload', async () => {
		const { store, data } = memoryStore();
		const m = new ShortcutManager({ platform: 'linux', openStore: async () => store });
		m.register(action('a', { defaults: ['Ctrl+1'] }));
		await m.ready();
		data.shortcutOverrides = { a: [] };
		await m.reload();
		expect(m.getShortcutsForAction('a')).toEqual([]);
	});
});
