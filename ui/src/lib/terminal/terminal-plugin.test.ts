// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	DEFAULT_TERMINAL_FONT_FAMILY,
	resolveTerminalFontFamily,
	terminalFontOptions,
	terminalModulePlugin
} from './terminal-plugin';

describe('terminal plug-in', () => {
	it('offers each installed family before the generic monospace, or the default list alone', () => {
		expect(terminalFontOptions(['DejaVu Sans Mono', 'Fira Code', 'Fira Code'])).toEqual([
			{ value: '"DejaVu Sans Mono", monospace', label: 'DejaVu Sans Mono' },
			{ value: '"Fira Code", monospace', label: 'Fira Code' }
		]);
		expect(terminalFontOptions([])).toEqual([{ value: DEFAULT_TERMINAL_FONT_FAMILY, label: 'Menlo (default)' }]);
	});

	it.each([
		['"Fira Code", monospace', '"Fira Code", monospace'],
		[42, DEFAULT_TERMINAL_FONT_FAMILY],
		[undefined, DEFAULT_TERMINAL_FONT_FAMILY]
	])('resolves the stored font %s', (stored, family) => {
		expect(resolveTerminalFontFamily(stored)).toBe(family);
	});

	it('declares the module and its one setting', () => {
		const plugin = terminalModulePlugin();
		expect(plugin.id).toBe('quorex.module.terminal');
		expect(plugin.settings?.fields).toEqual([
			expect.objectContaining({ key: 'fontFamily', label: 'Font Family', default: DEFAULT_TERMINAL_FONT_FAMILY })
		]);
		expect(plugin.providers?.[0]).toMatchObject({
			type: 'module',
			defaultPosition: 'bottom',
			allowedPositions: ['left', 'right', 'bottom', 'center'],
			allowMultiple: true,
			requiresRemount: true
		});
	});
});
