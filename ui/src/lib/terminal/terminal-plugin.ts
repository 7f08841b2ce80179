// The Terminal panel module and its built-in plug-in.
import type { ModulePosition, ModuleProvider, QuorexPlugin } from '$lib/plugins/types';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import TerminalModuleLoader from './TerminalModuleLoader.svelte';

// The plug-in's settings page loads when the settings window first shows it.
const TerminalPluginSettings = lazyComponent(() => import('./TerminalPluginSettings.svelte'));

export const TERMINAL_MODULE_PLUGIN_ID = 'quorex.module.terminal';
export const TERMINAL_SETTINGS_KEYS = { fontFamily: 'fontFamily' } as const;
export const DEFAULT_TERMINAL_FONT_FAMILY = 'Menlo, Monaco, "Courier New", monospace';

export const TERMINAL_THEME = {
	background: '#171717',
	foreground: '#f5f5f5',
	cursor: '#f5f5f5',
	cursorAccent: '#171717',
	selectionBackground: '#404040',
	black: '#171717',
	red: '#f87171',
	green: '#4ade80',
	yellow: '#facc15',
	blue: '#60a5fa',
	magenta: '#c084fc',
	cyan: '#22d3ee',
	white: '#f5f5f5',
	brightBlack: '#525252',
	brightRed: '#fca5a5',
	brightGreen: '#86efac',
	brightYellow: '#fde047',
	brightBlue: '#93c5fd',
	brightMagenta: '#d8b4fe',
	brightCyan: '#67e8f9',
	brightWhite: '#fafafa'
};

/** The stored font family when it is text, else the default list. */
export function resolveTerminalFontFamily(value: unknown): string {
	return typeof value === 'string' ? value : DEFAULT_TERMINAL_FONT_FAMILY;
}

export interface TerminalFontOption {
	value: string;
	label: string;
}

/** One choice per installed family; with none, only the default list. */
export function terminalFontOptions(families: string[]): TerminalFontOption[] {
	if (families.length === 0) return [{ value: DEFAULT_TERMINAL_FONT_FAMILY, label: 'Menlo (default)' }];
	// The system may name one family several times; each is offered once.
	return [...new Set(families)].map((family) => ({ value: `"${family}", monospace`, label: family }));
}

const POSITIONS: ModulePosition[] = ['left', 'right', 'bottom', 'center'];

export const terminalModuleProvider: ModuleProvider = {
	type: 'module',
	id: TERMINAL_MODULE_PLUGIN_ID,
	name: 'Terminal',
	icon: 'brenmoor-mono:terminal',
	defaultPosition: 'bottom',
	allowedPositions: POSITIONS,
	allowMultiple: true,
	requiresRemount: true,
	reach: 'programs',
	component: TerminalModuleLoader,
	getTabTitle: () => 'Terminal'
};

export const terminalModulePlugin = (): QuorexPlugin => ({
	id: TERMINAL_MODULE_PLUGIN_ID,
	name: 'Terminal',
	version: '1.0.0',
	icon: terminalModuleProvider.icon,
	settings: {
		title: 'Terminal',
		fields: [
			{
				key: TERMINAL_SETTINGS_KEYS.fontFamily,
				type: 'string',
				label: 'Font Family',
				description: 'Monospace font for the terminal.',
				default: DEFAULT_TERMINAL_FONT_FAMILY
			}
		]
	},
	settingsComponent: TerminalPluginSettings,
	providers: [terminalModuleProvider]
});
