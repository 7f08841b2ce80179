import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACTIVE_THEME_LINK_ID, ThemeManager, deriveThemePreview, registerBuiltinThemes, type ColorSchemeQuery } from './theme-manager.svelte';
import { BUILTIN_THEME_TABLE, loadBuiltinThemeEntries } from './builtin-themes';
import type { ThemeDefinition } from './tokens';

class FakeQuery implements ColorSchemeQuery {
	matches: boolean;
	#listeners = new Set<() => void>();
	constructor(prefersLight: boolean) {
		this.matches = prefersLight;
	}
	addEventListener(_: 'change', l: () => void) {
		this.#listeners.add(l);
	}
	removeEventListener(_: 'change', l: () => void) {
		this.#listeners.delete(l);
	}
	set(prefersLight: boolean) {
		this.matches = prefersLight;
		for (const l of this.#listeners) l();
	}
}

const theme = (id: string, mode: 'dark' | 'light' = 'dark'): ThemeDefinition => ({ id, name: id, mode, cssUrl: `/themes/${id}.css` });

function setup(prefersLight: boolean | null = false) {
	const query = prefersLight === null ? null : new FakeQuery(prefersLight);
	const warn = vi.fn();
	const manager = new ThemeManager({ document, lightQuery: query, warn });
	manager.register(theme('t.dark'));
	manager.register(theme('t.light', 'light'));
	return { manager, query, warn };
}

const link = () => document.getElementById(ACTIVE_THEME_LINK_ID) as HTMLLinkElement | null;
const themeAttr = () => document.documentElement.getAttribute('data-theme');

beforeEach(() => {
	link()?.remove();
	document.documentElement.removeAttribute('data-theme');
});

describe('ThemeManager', () => {
	it('applies a theme through one stylesheet link and the root attribute', () => {
		const { manager } = setup();
		manager.apply('t.dark');
		manager.apply('t.light');
		expect(document.querySelectorAll(`#${ACTIVE_THEME_LINK_ID}`)).toHaveLength(1);
		expect(link()!.getAttribute('href')).toBe('/themes/t.light.css');
		expect(link()!.rel).toBe('stylesheet');
		expect(link()!.parentElement).toBe(document.head);
		expect(themeAttr()).toBe('t.light');
		expect(manager.activeThemeId).toBe('t.light');
	});

	it('leaves the page unchanged for an unknown id', () => {
		const { manager, warn } = setup();
		manager.apply('t.dark');
		manager.apply('t.nope');
		expect(warn).toHaveBeenCalledWith('[ThemeManager] Theme "t.nope" not found');
		expect(manager.activeThemeId).toBe('t.dark');
		expect(themeAttr()).toBe('t.dark');

		manager.applyBasedOnPreference({ colorScheme: 'light', lightTheme: 't.gone', darkTheme: 't.dark' });
		expect(warn).toHaveBeenLastCalledWith('[ThemeManager] Theme "t.gone" not found, skipping apply');
		expect(manager.activeThemeId).toBe('t.dark');
	});

	it.each([
		['system', true, 't.light'],
		['system', false, 't.dark'],
		['dark', true, 't.dark'],
		['light', false, 't.light']
	] as const)('resolves %s with the system preferring light=%s to %s', (colorScheme, prefersLight, expected) => {
		const { manager } = setup(prefersLight);
		manager.applyBasedOnPreference({ colorScheme, lightTheme: 't.light', darkTheme: 't.dark' });
		expect(manager.activeThemeId).toBe(expected);
	});

	it('treats a platform that cannot tell as dark', () => {
		const { manager } = setup(null);
		expect(manager.systemPrefersDark).toBe(true);
		manager.applyBasedOnPreference({ colorScheme: 'system', lightTheme: 't.light', darkTheme: 't.dark' });
		expect(manager.activeThemeId).toBe('t.dark');
	});

	it('follows the system scheme only while the preference is "system"', () => {
		const { manager, query } = setup(false);
		manager.applyBasedOnPreference({ colorScheme: 'system', lightTheme: 't.light', darkTheme: 't.dark' });
		query!.set(true);
		expect(manager.activeThemeId).toBe('t.light');
		query!.set(false);
		expect(manager.activeThemeId).toBe('t.dark');

		manager.applyBasedOnPreference({ colorScheme: 'dark', lightTheme: 't.light', darkTheme: 't.dark' });
		query!.set(true);
		expect(manager.activeThemeId).toBe('t.dark');
		expect(manager.systemPrefersDark).toBe(false);

		manager.applyBasedOnPreference({ colorScheme: 'system', lightTheme: 't.light', darkTheme: 't.dark' });
		manager.dispose();
		query!.set(false);
		expect(manager.activeThemeId).toBe('t.light');
	});

	it('replaces a theme registered twice, with a warning', () => {
		const { manager, warn } = setup();
		manager.register({ manifest: { id: 't.dark', name: 'New', mode: 'dark' }, cssUrl: '/new.css' });
		expect(warn).toHaveBeenCalledWith('[ThemeManager] Theme "t.dark" already registered, replacing…');
		expect(manager.getTheme('t.dark')).toMatchObject({ name: 'New', cssUrl: '/new.css' });
		expect(manager.getAllThemes().map((t) => t.id)).toEqual(['t.dark', 't.light']);
		expect(manager.getThemesByMode('light').map((t) => t.id)).toEqual(['t.light']);
	});

	it('removes the stylesheet and attribute when the active theme is unregistered', () => {
		const { manager } = setup();
		manager.apply('t.dark');
		expect(manager.unregister('t.light')).toBe(true);
		expect(manager.activeThemeId).toBe('t.dark');
		expect(manager.unregister('t.dark')).toBe(true);
		expect(manager.unregister('t.dark')).toBe(false);
		expect(link()).toBeNull();
		expect(themeAttr()).toBeNull();
		expect(manager.activeThemeId).toBeNull();
	});

	it('clear forgets every registration', () => {
		const { manager } = setup();
		manager.apply('t.light');
		manager.clear();
		expect(manager.getAllThemes()).toEqual([]);
		expect(link()).toBeNull();
	});

	it('does nothing without a document', () => {
		const manager = new ThemeManager({ document: null, lightQuery: null, warn: vi.fn() });
		manager.register(theme('t.dark'));
		manager.apply('t.dark');
		manager.clearTheme();
		expect(manager.activeThemeId).toBeNull();
		expect(link()).toBeNull();
	});
});

describe('registerBuiltinThemes', () => {
	const ids = BUILTIN_THEME_TABLE.map(([slug]) => `qrx.${slug}`);

	it('lists every built-in theme once asked, in table order, and never replaces an existing id', async () => {
		const { manager, warn } = setup();
		const mine = theme('qrx.dracula');
		manager.register(mine);
		registerBuiltinThemes(manager);
		registerBuiltinThemes(manager);
		// Asked for before the manifests are in: the list waits for all of them.
		const listed = manager.whenComplete();
		expect(manager.getAllThemes().map((t) => t.id)).toEqual(['t.dark', 't.light', 'qrx.dracula', 'qrx.default-dark', 'qrx.default-darker', 'qrx.default-light']);
		await listed;
		expect(warn).not.toHaveBeenCalled();
		expect(manager.getTheme('qrx.dracula')).toEqual(mine);
		expect(manager.getAllThemes().map((t) => t.id)).toEqual([...ids, 't.dark', 't.light']);
		expect(manager.getThemesByMode('light').map((t) => t.id)).toEqual([...ids.filter((id) => BUILTIN_THEME_TABLE.find(([s]) => `qrx.${s}` === id)![1] === 'light'), 't.light']);
	});

	it('paints a built-in theme chosen before its manifest loads, following a light/dark switch', async () => {
		const { manager, query } = setup(false);
		registerBuiltinThemes(manager);
		const sheets = new Map((await loadBuiltinThemeEntries()).map((t) => [t.id, t.cssUrl]));
		manager.applyBasedOnPreference({ colorScheme: 'system', lightTheme: 'qrx.solarized-light', darkTheme: 'qrx.dracula' });
		expect([themeAttr(), link()?.getAttribute('href')]).toEqual(['qrx.dracula', sheets.get('qrx.dracula')]);
		query!.set(true);
		expect([themeAttr(), link()?.getAttribute('href'), manager.activeThemeId]).toEqual(['qrx.solarized-light', sheets.get('qrx.solarized-light'), 'qrx.solarized-light']);
		expect([manager.hasTheme('qrx.solarized-light'), manager.themeMode('qrx.solarized-light'), manager.themeMode('qrx.dracula')]).toEqual([true, 'light', 'dark']);
		// Without the built-ins registered, an unknown id still paints nothing.
		const bare = setup(false).manager;
		bare.apply('qrx.nord-light');
		expect(themeAttr()).toBe('qrx.solarized-light');
		expect(bare.hasTheme('qrx.nord-light')).toBe(false);
	});
});

describe('deriveThemePreview', () => {
	afterEach(() => document.documentElement.removeAttribute('style'));

	it('reads the three preview tokens, or nothing when one is missing', () => {
		const root = document.documentElement;
		root.style.setProperty('--surface-base', '#111');
		root.style.setProperty('--text-primary', ' #eee ');
		expect(deriveThemePreview(root)).toBeUndefined();
		root.style.setProperty('--accent-primary', '#09f');
		expect(deriveThemePreview(root)).toEqual({ background: '#111', foreground: '#eee', accent: '#09f' });
	});
});
