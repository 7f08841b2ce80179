// The plug-in theme loader over the core: theme files are read through the plug-in store, and each
// theme's sheet is a blob: sheet of its checked custom properties only.
import type { ThemeDefinition, ThemePreference } from 'brenmoor-ui';
import type { CoreInvoke } from '../api/gated-invoke';
import { PluginThemeLoader } from '../theme-loader';

interface ThemeTarget {
	register(theme: ThemeDefinition): void;
	unregister(id: string): boolean;
	hasTheme(id: string): boolean;
	applyBasedOnPreference(preference: ThemePreference): void;
}

interface ThemePreferences {
	readonly colorScheme: string;
	readonly lightTheme: string;
	readonly darkTheme: string;
	setLightTheme(id: string): Promise<void> | void;
	setDarkTheme(id: string): Promise<void> | void;
}

export function themeSheetText(tokens: ReadonlyMap<string, string>): string {
	return `:root {\n${[...tokens].map(([token, value]) => `\t${token}: ${value};`).join('\n')}\n}\n`;
}

export function connectPluginThemes(
	invoke: CoreInvoke,
	themes: ThemeTarget,
	preferences: ThemePreferences,
	checkedFiles?: (pluginId: string) => readonly string[] | undefined,
	verifiedText?: (pluginId: string, filename: string) => string | undefined
): PluginThemeLoader {
	let root: Promise<string> | null = null;
	const pluginsDir = () => (root ??= invoke<string>('get_plugins_dir_cmd'));
	return new PluginThemeLoader({
		pluginsDir,
		listDirectory: (path) => invoke('read_directory', { path, activeWorkspaceRoot: null }),
		// A path under the plug-ins folder becomes the plug-in's id and its file name in the store.
		readText: async (path) => {
			const dir = await pluginsDir();
			const sep = dir.includes('\\') ? '\\' : '/';
			if (!path.startsWith(dir + sep)) throw new Error(`Theme files are read from the plug-ins folder: ${path}`);
			const [pluginId, ...rest] = path.slice(dir.length + 1).split(sep);
			const filename = rest.join('/');
			// A checked theme is the text its plug-in's activation checked.
			return verifiedText?.(pluginId, filename) ?? invoke<string>('read_plugin_file_cmd', { pluginId, filename });
		},
		checkedFiles,
		sheetUrl: (tokens) => URL.createObjectURL(new Blob([themeSheetText(tokens)], { type: 'text/css' })),
		cssSupports: typeof CSS !== 'undefined' && CSS.supports ? (property, value) => CSS.supports(property, value) : undefined,
		themes,
		preferences
	});
}
