import { describe, expect, it, vi } from 'vitest';
import { applyPreferencesFromDisk, setupPreferencesSync, type PreferencesTarget } from './preferences';
import { WindowPresentation } from './window.svelte';

function target(overrides: Partial<PreferencesTarget> = {}) {
	return {
		config: {
			reload: vi.fn(async () => {}),
			colorScheme: 'dark',
			lightTheme: 'l',
			darkTheme: 'd',
			hiddenFileGlobs: ['.DS_Store']
		},
		state: { reload: vi.fn(async () => {}) },
		applyTheme: vi.fn(),
		applyWindowPresentation: vi.fn(),
		isAppBootstrapped: false,
		emit: vi.fn(),
		...overrides
	} satisfies PreferencesTarget;
}

describe('preferences sync', () => {
	it('leaves theme and presentation alone when the session fails to reload', async () => {
		const t = target({ state: { reload: async () => Promise.reject('Session contains a malformed Custom color') } });
		await expect(applyPreferencesFromDisk(t)).rejects.toBe('Session contains a malformed Custom color');
		expect(t.applyTheme).not.toHaveBeenCalled();
		expect(t.applyWindowPresentation).not.toHaveBeenCalled();
	});

	it('re-applies the theme and tells the bus only in a bootstrapped main window', async () => {
		const settings = target({});
		await applyPreferencesFromDisk(settings);
		expect(settings.emit).not.toHaveBeenCalled();
		const main = target({ isAppBootstrapped: true });
		await applyPreferencesFromDisk(main);
		expect(main.applyTheme).toHaveBeenCalledWith('dark', 'l', 'd');
		expect(main.emit).toHaveBeenCalledWith('core.config.hidden-globs.changed', { globs: ['.DS_Store'] });
	});

	it('runs one reload per event and stops listening when asked', async () => {
		let handler: (() => void) | null = null;
		const unlisten = vi.fn();
		const apply = vi.fn(async () => {});
		const stop = setupPreferencesSync(async (_event, h) => {
			handler = h as () => void;
			return unlisten;
		}, apply);
		await Promise.resolve();
		handler!();
		expect(apply).toHaveBeenCalledTimes(1);
		stop();
		expect(unlisten).toHaveBeenCalled();
	});
});

describe('window presentation', () => {
	it('marks the root off and removes the native effect when transparency is off', async () => {
		const invoke = vi.fn(async () => null);
		const root = document.createElement('div');
		const p = new WindowPresentation({ invoke: invoke as never, preference: () => false, resolve: () => 'settings', root: () => root });
		p.resolveShell();
		await p.applyPreference();
		expect(root.getAttribute('data-window-transparency')).toBe('off');
		expect(invoke).toHaveBeenCalledWith('apply_window_transparency_cmd', { enabled: false });
	});

	it('never makes the author window translucent', () => {
		const root = document.createElement('div');
		const p = new WindowPresentation({ invoke: vi.fn() as never, preference: () => true, resolve: () => 'author', root: () => root });
		p.resolveShell();
		expect(root.getAttribute('data-window-transparency')).toBe('off');
		p.setShell('main');
		expect(root.getAttribute('data-window-transparency')).toBe('on');
	});
});
