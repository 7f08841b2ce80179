// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { BUILTIN_THEME_TABLE, defaultThemeEntries, loadBuiltinThemeEntries } from './builtin-themes';
import { REQUIRED_THEME_TOKENS } from './tokens';
import { readFileSync } from 'node:fs';

const read = (file: string) => readFileSync(new URL(file, import.meta.url), 'utf8');
const globalCss = read('./global.css');

function declarations(css: string): Map<string, string> {
	return new Map([...css.matchAll(/(--[a-z0-9-]+)\s*:\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

function themeCss(id: string): string {
	return read(`./themes/${id.slice('qrx.'.length)}/theme.css`);
}

const LIGHT_VARIANTS = REQUIRED_THEME_TOKENS.filter((t) => t.endsWith('-light'));

// id, name, mode, preview background / foreground / accent, token count
const TABLE: [string, string, string, string, string, string, number][] = [
	['qrx.ayu-dark', 'Ayu Dark', 'dark', '#0d1017', '#bfbdb6', '#e6b450', 46],
	['qrx.ayu-light', 'Ayu Light', 'light', '#f8f9fa', '#5c6166', '#f29718', 46],
	['qrx.ayu-mirage', 'Ayu Mirage', 'dark', '#1f2430', '#cccac2', '#ffcc66', 46],
	['qrx.catppuccin-frappe', 'Catppuccin Frappé', 'dark', '#303446', '#c6d0f5', '#8caaee', 46],
	['qrx.catppuccin-latte', 'Catppuccin Latte', 'light', '#eff1f5', '#4c4f69', '#1e66f5', 46],
	['qrx.catppuccin-macchiato', 'Catppuccin Macchiato', 'dark', '#24273a', '#cad3f5', '#8aadf4', 46],
	['qrx.catppuccin-mocha', 'Catppuccin Mocha', 'dark', '#1e1e2e', '#cdd6f4', '#89b4fa', 46],
	['qrx.default-dark', 'Default Dark', 'dark', '#171717', '#f5f5f5', '#3b82f6', 47],
	['qrx.default-darker', 'Default Darker', 'dark', '#09090b', '#f5f5f5', '#3080ff', 47],
	['qrx.default-light', 'Default Light', 'light', '#fafafa', '#171717', '#2563eb', 46],
	['qrx.dracula', 'Dracula', 'dark', '#282a36', '#f8f8f2', '#bd93f9', 46],
	['qrx.everforest-dark', 'Everforest Dark', 'dark', '#2d353b', '#d3c6aa', '#a7c080', 46],
	['qrx.everforest-dark-hard', 'Everforest Dark (hard)', 'dark', '#272e33', '#d3c6aa', '#a7c080', 46],
	['qrx.everforest-dark-soft', 'Everforest Dark (soft)', 'dark', '#333c43', '#d3c6aa', '#a7c080', 46],
	['qrx.everforest-light', 'Everforest Light', 'light', '#fdf6e3', '#5c6a72', '#8da101', 39],
	['qrx.everforest-light-hard', 'Everforest Light (hard)', 'light', '#fffbef', '#5c6a72', '#8da101', 39],
	['qrx.everforest-light-soft', 'Everforest Light (soft)', 'light', '#f3ead3', '#5c6a72', '#8da101', 39],
	['qrx.gruvbox-dark', 'Gruvbox Dark', 'dark', '#282828', '#ebdbb2', '#fabd2f', 46],
	['qrx.gruvbox-dark-hard', 'Gruvbox Dark (hard)', 'dark', '#1d2021', '#ebdbb2', '#fabd2f', 46],
	['qrx.gruvbox-dark-soft', 'Gruvbox Dark (soft)', 'dark', '#32302f', '#ebdbb2', '#fabd2f', 46],
	['qrx.gruvbox-light', 'Gruvbox Light', 'light', '#fbf1c7', '#3c3836', '#b57614', 39],
	['qrx.gruvbox-light-hard', 'Gruvbox Light (hard)', 'light', '#f9f5d7', '#3c3836', '#b57614', 39],
	['qrx.gruvbox-light-soft', 'Gruvbox Light (soft)', 'light', '#f2e5bc', '#3c3836', '#b57614', 39],
	['qrx.kanagawa', 'Kanagawa', 'dark', '#1f1f28', '#dcd7ba', '#7e9cd8', 46],
	['qrx.night-owl', 'Night Owl', 'dark', '#011627', '#d6deeb', '#7fdbca', 46],
	['qrx.nord-dark', 'Nord Dark', 'dark', '#2e3440', '#d8dee9', '#88c0d0', 46],
	['qrx.nord-light', 'Nord Light', 'light', '#e5e9f0', '#2e3440', '#5e81ac', 46],
	['qrx.one-dark', 'One Dark', 'dark', '#282c34', '#abb2bf', '#61afef', 46],
	['qrx.one-light', 'One Light', 'light', '#fafafa', '#383a42', '#4078f2', 46],
	['qrx.rose-pine-dark', 'Rosé Pine', 'dark', '#191724', '#e0def4', '#ebbcba', 46],
	['qrx.rose-pine-light', 'Rosé Pine Dawn', 'light', '#faf4ed', '#575279', '#d7827e', 39],
	['qrx.solarized-dark', 'Solarized Dark', 'dark', '#002b36', '#839496', '#268bd2', 46],
	['qrx.solarized-light', 'Solarized Light', 'light', '#fdf6e3', '#657b83', '#268bd2', 46],
	['qrx.tokyo-night', 'Tokyo Night', 'dark', '#1a1b26', '#c0caf5', '#7aa2f7', 46],
	['qrx.tokyo-night-light', 'Tokyo Night Light', 'light', '#d5d6db', '#343b58', '#2e7de9', 46],
	['qrx.tokyo-night-moon', 'Tokyo Night Moon', 'dark', '#222436', '#c8d3f5', '#82aaff', 46],
	['qrx.tokyo-night-storm', 'Tokyo Night Storm', 'dark', '#24283b', '#c0caf5', '#7aa2f7', 46]
];

const builtinThemeEntries = await loadBuiltinThemeEntries();

describe('built-in themes', () => {
	it('are registered in table order, the defaults and every mode known before the manifests load', () => {
		expect(builtinThemeEntries.map((t) => t.id)).toEqual(TABLE.map((row) => row[0]));
		expect(BUILTIN_THEME_TABLE.map(([slug, mode]) => [`qrx.${slug}`, mode])).toEqual(TABLE.map((row) => [row[0], row[2]]));
		expect(defaultThemeEntries).toEqual(builtinThemeEntries.filter((t) => t.id.startsWith('qrx.default-')));
	});

	it.each(TABLE)('%s has its manifest and token set', (id, name, mode, background, foreground, accent, count) => {
		const theme = builtinThemeEntries.find((t) => t.id === id)!;
		expect(theme).toMatchObject({ name, mode, preview: { background, foreground, accent } });
		expect(theme.author?.length).toBeGreaterThan(0);
		expect(typeof theme.cssUrl).toBe('string');

		const tokens = declarations(themeCss(id));
		const expected = REQUIRED_THEME_TOKENS.filter(
			(t) => (count === 47 || t !== '--shadow-panel') && (count !== 39 || !LIGHT_VARIANTS.includes(t))
		);
		expect([...tokens.keys()]).toEqual(expected);
		for (const value of tokens.values()) expect(value).toMatch(/^#[0-9a-f]{3,8}$|^0 0 20px 0px #[0-9a-f]+$/);
	});

	it('keeps the global fallback block equal to Default Dark', () => {
		const block = globalCss.match(/@layer qrx-theme-fallback\s*\{\s*:root\s*\{([^}]*)\}/)![1];
		expect(declarations(block)).toEqual(declarations(themeCss('qrx.default-dark')));
	});

	it.each([
		['qrx.default-dark', { '--surface-base': '#1c1c1c', '--text-on-accent': '#fcfcfc', '--option-gray': '#959595' }],
		['qrx.default-darker', { '--accent-primary': '#3080ff', '--syntax-variable': '#f5f5f5', '--shadow-panel': '0 0 20px 0px #0006' }],
		['qrx.default-light', { '--surface-raised': '#fff', '--border-emphasis': '#9a9a9a', '--option-pink-light': '#f472b6' }]
	])('%s stores the system palette values', (id, sample) => {
		const tokens = declarations(themeCss(id));
		for (const [token, value] of Object.entries(sample)) expect(tokens.get(token)).toBe(value);
	});
});
