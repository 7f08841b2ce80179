import type { ThemeDefinition, ThemeManifest } from './tokens';

const manifests = import.meta.glob<ThemeManifest>('./themes/*/theme.json', { eager: true, import: 'default' });
const stylesheets = import.meta.glob<string>('./themes/*/theme.css', { eager: true, query: '?url', import: 'default' });

/** Registration order of the built-in themes (folder names under ./themes). */
const BUILTIN_ORDER = [
	'ayu-dark',
	'ayu-light',
	'ayu-mirage',
	'catppuccin-frappe',
	'catppuccin-latte',
	'catppuccin-macchiato',
	'catppuccin-mocha',
	'default-dark',
	'default-darker',
	'default-light',
	'dracula',
	'everforest-dark',
	'everforest-dark-hard',
	'everforest-dark-soft',
	'everforest-light',
	'everforest-light-hard',
	'everforest-light-soft',
	'gruvbox-dark',
	'gruvbox-dark-hard',
	'gruvbox-dark-soft',
	'gruvbox-light',
	'gruvbox-light-hard',
	'gruvbox-light-soft',
	'kanagawa',
	'night-owl',
	'nord-dark',
	'nord-light',
	'one-dark',
	'one-light',
	'rose-pine-dark',
	'rose-pine-light',
	'solarized-dark',
	'solarized-light',
	'tokyo-night',
	'tokyo-night-light',
	'tokyo-night-moon',
	'tokyo-night-storm'
] as const;

/** Builds a definition from a theme folder's manifest and the URL of its stylesheet. */
export function themeFromDirectory(manifest: ThemeManifest, cssUrl: string): ThemeDefinition {
	return {
		id: manifest.id,
		name: manifest.name,
		mode: manifest.mode,
		...(manifest.author !== undefined ? { author: manifest.author } : {}),
		...(manifest.preview !== undefined ? { preview: { ...manifest.preview } } : {}),
		cssUrl
	};
}

export const builtinThemeEntries: readonly ThemeDefinition[] = Object.freeze(
	BUILTIN_ORDER.map((slug) => {
		const manifest = manifests[`./themes/${slug}/theme.json`];
		const cssUrl = stylesheets[`./themes/${slug}/theme.css`];
		if (manifest === undefined || cssUrl === undefined) throw new Error(`Built-in theme "${slug}" is incomplete`);
		return Object.freeze(themeFromDirectory(manifest, cssUrl));
	})
);
