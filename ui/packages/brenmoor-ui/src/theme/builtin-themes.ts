import type { ThemeDefinition, ThemeManifest, ThemeMode } from './tokens';
import defaultDark from './themes/default-dark/theme.json';
import defaultDarker from './themes/default-darker/theme.json';
import defaultLight from './themes/default-light/theme.json';

// Every stylesheet's address is known at once, so any built-in theme paints before its manifest loads.
const stylesheets = import.meta.glob<string>('./themes/*/theme.css', { eager: true, query: '?url', import: 'default' });

/** Registration order of the built-in themes (folder names under ./themes), with each one's mode. */
export const BUILTIN_THEME_TABLE: readonly (readonly [string, ThemeMode])[] = [
	['ayu-dark', 'dark'],
	['ayu-light', 'light'],
	['ayu-mirage', 'dark'],
	['catppuccin-frappe', 'dark'],
	['catppuccin-latte', 'light'],
	['catppuccin-macchiato', 'dark'],
	['catppuccin-mocha', 'dark'],
	['default-dark', 'dark'],
	['default-darker', 'dark'],
	['default-light', 'light'],
	['dracula', 'dark'],
	['everforest-dark', 'dark'],
	['everforest-dark-hard', 'dark'],
	['everforest-dark-soft', 'dark'],
	['everforest-light', 'light'],
	['everforest-light-hard', 'light'],
	['everforest-light-soft', 'light'],
	['gruvbox-dark', 'dark'],
	['gruvbox-dark-hard', 'dark'],
	['gruvbox-dark-soft', 'dark'],
	['gruvbox-light', 'light'],
	['gruvbox-light-hard', 'light'],
	['gruvbox-light-soft', 'light'],
	['kanagawa', 'dark'],
	['night-owl', 'dark'],
	['nord-dark', 'dark'],
	['nord-light', 'light'],
	['one-dark', 'dark'],
	['one-light', 'light'],
	['rose-pine-dark', 'dark'],
	['rose-pine-light', 'light'],
	['solarized-dark', 'dark'],
	['solarized-light', 'light'],
	['tokyo-night', 'dark'],
	['tokyo-night-light', 'light'],
	['tokyo-night-moon', 'dark'],
	['tokyo-night-storm', 'dark']
];

const BUILTIN_PREFIX = 'qrx.';
const modes = new Map(BUILTIN_THEME_TABLE.map(([slug, mode]) => [BUILTIN_PREFIX + slug, mode]));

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

function entry(slug: string, manifest: ThemeManifest | undefined): ThemeDefinition {
	const cssUrl = stylesheets[`./themes/${slug}/theme.css`];
	if (manifest === undefined || cssUrl === undefined) throw new Error(`Built-in theme "${slug}" is incomplete`);
	return Object.freeze(themeFromDirectory(manifest, cssUrl));
}

/** The default themes, in the first paint: what a window shows before any preference is read. */
export const defaultThemeEntries: readonly ThemeDefinition[] = Object.freeze(
	[defaultDark, defaultDarker, defaultLight].map((manifest) => entry(manifest.id.slice(BUILTIN_PREFIX.length), manifest as ThemeManifest))
);

/** The mode and stylesheet of a built-in theme, known before its manifest loads. */
export function builtinThemeSheet(id: string): { mode: ThemeMode; cssUrl: string } | undefined {
	const mode = modes.get(id);
	return mode && { mode, cssUrl: stylesheets[`./themes/${id.slice(BUILTIN_PREFIX.length)}/theme.css`] };
}

let loading: Promise<readonly ThemeDefinition[]> | null = null;

/** Every built-in theme in table order; the manifests load once, and a failed load is tried again. */
export function loadBuiltinThemeEntries(): Promise<readonly ThemeDefinition[]> {
	loading ??= import('./builtin-theme-manifests').then(
		({ manifests }) => Object.freeze(BUILTIN_THEME_TABLE.map(([slug]) => entry(slug, manifests[`./themes/${slug}/theme.json`]))),
		(err) => {
			loading = null;
			throw err;
		}
	);
	return loading;
}
