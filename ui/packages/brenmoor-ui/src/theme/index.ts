export * from './tokens';
export * from './control-sizes';
export { BUILTIN_THEME_TABLE, defaultThemeEntries, loadBuiltinThemeEntries, themeFromDirectory } from './builtin-themes';
export {
	ThemeManager,
	getThemeManager,
	registerBuiltinThemes,
	deriveThemePreview,
	ACTIVE_THEME_LINK_ID,
	type ThemeEnvironment,
	type ColorSchemeQuery,
	type ThemeInput
} from './theme-manager.svelte';
