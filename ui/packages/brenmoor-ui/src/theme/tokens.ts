/** The base tokens every theme supplies, in stylesheet order. */
export const REQUIRED_THEME_TOKENS = [
	'--surface-deep',
	'--surface-sunken',
	'--surface-base',
	'--surface-dim',
	'--surface-raised',
	'--surface-overlay',
	'--border-muted',
	'--border-default',
	'--border-emphasis',
	'--text-primary',
	'--text-secondary',
	'--text-tertiary',
	'--text-on-accent',
	'--accent-primary',
	'--accent-primary-hover',
	'--accent-primary-active',
	'--accent-secondary',
	'--semantic-success',
	'--semantic-warning',
	'--semantic-error',
	'--semantic-info',
	'--selection-bg',
	'--selection-text',
	'--focus-ring',
	'--syntax-keyword',
	'--syntax-string',
	'--syntax-number',
	'--syntax-comment',
	'--syntax-function',
	'--syntax-variable',
	'--option-red',
	'--option-orange',
	'--option-yellow',
	'--option-green',
	'--option-cyan',
	'--option-blue',
	'--option-purple',
	'--option-pink',
	'--option-gray',
	'--option-orange-light',
	'--option-yellow-light',
	'--option-green-light',
	'--option-cyan-light',
	'--option-blue-light',
	'--option-purple-light',
	'--option-pink-light',
	'--shadow-panel'
] as const;

export type ThemeToken = (typeof REQUIRED_THEME_TOKENS)[number];

/** The nine theme colours of tags, select options and badges. */
export const OPTION_COLOR_NAMES = ['red', 'orange', 'yellow', 'green', 'cyan', 'blue', 'purple', 'pink', 'gray'] as const;
export type OptionColorName = (typeof OPTION_COLOR_NAMES)[number];

export const DEFAULT_DARK_THEME = 'qrx.default-dark';
export const DEFAULT_DARKER_THEME = 'qrx.default-darker';
export const DEFAULT_LIGHT_THEME = 'qrx.default-light';

export type ThemeMode = 'dark' | 'light';

export interface ThemePreview {
	background: string;
	foreground: string;
	accent: string;
}

export interface ThemeManifest {
	id: string;
	name: string;
	mode: ThemeMode;
	author?: string;
	preview?: ThemePreview;
}

export interface ThemeDefinition extends ThemeManifest {
	cssUrl: string;
}

export type ColorSchemePreference = 'system' | 'dark' | 'light';

export interface ThemePreference {
	colorScheme: ColorSchemePreference;
	lightTheme: string;
	darkTheme: string;
}
