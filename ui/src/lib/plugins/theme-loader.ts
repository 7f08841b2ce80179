// Colour themes carried in a plug-in's folder: found, validated and registered while the plug-in is active.
import { DEFAULT_DARK_THEME, DEFAULT_LIGHT_THEME, REQUIRED_THEME_TOKENS, type ThemeDefinition, type ThemePreference } from 'brenmoor-ui';

export interface ThemeListingEntry {
	name: string;
	path: string;
	is_dir: boolean;
}

export interface ThemeLoaderHost {
	pluginsDir(): Promise<string>;
	listDirectory(path: string): Promise<readonly ThemeListingEntry[]>;
	readText(path: string): Promise<string>;
	/** The address of a style sheet declaring exactly these checked custom properties. */
	sheetUrl(tokens: ReadonlyMap<string, string>): string;
	/**
	 * The files a plug-in's install checked ("themes/<folder>/theme.json" and the like), when it recorded
	 * them: its themes are then the checked ones and its folder is not listed.
	 */
	checkedFiles?(pluginId: string): readonly string[] | undefined;
	/** The web view's CSS support test; absent when it offers none. */
	cssSupports?(property: string, value: string): boolean;
	themes: {
		register(theme: ThemeDefinition): void;
		unregister(id: string): boolean;
		hasTheme(id: string): boolean;
		applyBasedOnPreference(preference: ThemePreference): void;
	};
	preferences: {
		readonly colorScheme: string;
		readonly lightTheme: string;
		readonly darkTheme: string;
		setLightTheme(id: string): Promise<void> | void;
		setDarkTheme(id: string): Promise<void> | void;
	};
}

const MANIFEST_KEYS = new Set(['id', 'name', 'mode', 'author', 'preview']);
const PREVIEW_KEYS = ['background', 'foreground', 'accent'] as const;
const TOKEN_PATTERN = /(--[a-z0-9-]+)\s*:\s*([^;}]+)\s*;/gi;

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const nonBlank = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

/** Tokens declared anywhere in the sheet; a later declaration wins. */
export function readThemeTokens(css: string): Map<string, string> {
	const tokens = new Map<string, string>();
	for (const match of css.matchAll(TOKEN_PATTERN)) tokens.set(match[1].toLowerCase(), match[2].trim());
	return tokens;
}

export function validateThemeManifest(value: unknown, pluginId: string, source: string, cssSupports?: ThemeLoaderHost['cssSupports']) {
	if (!isObject(value)) throw new Error(`${source} must contain a JSON object`);
	const extra = Object.keys(value).filter((k) => !MANIFEST_KEYS.has(k));
	if (extra.length > 0) throw new Error(`${source} contains unsupported field(s): ${extra.join(', ')}`);
	const { id, name, mode, author, preview } = value;
	if (typeof id !== 'string' || id !== id.trim() || !id.startsWith(pluginId + '.')) {
		throw new Error(`${source} id must be a trimmed, plugin-owned id beginning with "${pluginId}."`);
	}
	if (!nonBlank(name)) throw new Error(`${source} name must be a non-empty string`);
	if (mode !== 'light' && mode !== 'dark') throw new Error(`${source} mode must be "light" or "dark"`);
	if (author !== undefined && !nonBlank(author)) throw new Error(`${source} author must be a non-empty string`);
	if (preview !== undefined) {
		if (!isObject(preview)) throw new Error(`${source} preview must be an object`);
		if (Object.keys(preview).some((k) => !(PREVIEW_KEYS as readonly string[]).includes(k))) {
			throw new Error(`${source} preview contains unsupported fields`);
		}
		for (const colour of PREVIEW_KEYS) {
			const v = preview[colour];
			if (!nonBlank(v)) throw new Error(`Theme preview.${colour} must be a non-empty CSS color`);
			if (cssSupports && !cssSupports('color', v)) throw new Error(`Theme preview.${colour} is not a valid CSS color: "${v}"`);
		}
	}
	return { id, name: name as string, mode: mode as 'light' | 'dark', author: author as string | undefined, preview: preview as ThemeDefinition['preview'] };
}

export function validateThemeTokens(css: string, source: string, cssSupports?: ThemeLoaderHost['cssSupports']): Map<string, string> {
	const tokens = readThemeTokens(css);
	const missing = REQUIRED_THEME_TOKENS.filter((t) => !tokens.has(t));
	if (missing.length > 0) throw new Error(`${source} is missing required theme token(s): ${missing.join(', ')}`);
	// A theme loads nothing: a value that names an address is refused.
	for (const token of REQUIRED_THEME_TOKENS) {
		if (/url\s*\(|@import|\\/i.test(tokens.get(token)!)) throw new Error(`${source} has an unsafe value for ${token}: "${tokens.get(token)}"`);
	}
	if (cssSupports) {
		for (const token of REQUIRED_THEME_TOKENS) {
			const value = tokens.get(token)!;
			const shadow = token === '--shadow-panel';
			if (!cssSupports(shadow ? 'box-shadow' : 'color', value)) {
				throw new Error(`${source} has an invalid ${shadow ? 'box-shadow' : 'color'} value for ${token}: "${value}"`);
			}
		}
	}
	return tokens;
}

/** The theme folders among a plug-in's checked files, with the file names each holds; none when nothing was checked. */
function checkedThemeFolders(files: readonly string[] | undefined): Map<string, Set<string>> | undefined {
	if (!files) return undefined;
	const folders = new Map<string, Set<string>>();
	for (const file of files) {
		const match = /^themes\/([^/]+)\/([^/]+)$/.exec(file);
		if (!match) continue;
		if (!folders.has(match[1])) folders.set(match[1], new Set());
		folders.get(match[1])!.add(match[2]);
	}
	return folders;
}

export class PluginThemeLoader {
	#host: ThemeLoaderHost;
	#registered = new Map<string, ThemeDefinition[]>();
	#removed = new Map<string, ThemeDefinition[]>();

	constructor(host: ThemeLoaderHost) {
		this.#host = host;
	}

	getRegisteredThemes(pluginId?: string): ThemeDefinition[] {
		return pluginId === undefined ? [...this.#registered.values()].flat() : [...(this.#registered.get(pluginId) ?? [])];
	}

	async registerPluginThemes(pluginId: string): Promise<void> {
		// Built-in plug-ins are not installed, so they have no folder to carry themes in.
		if (pluginId.startsWith('quorex.')) return;
		const checked = checkedThemeFolders(this.#host.checkedFiles?.(pluginId));
		if (checked?.size === 0) return;
		let folders: readonly ThemeListingEntry[];
		let sep: string;
		try {
			const root = await this.#host.pluginsDir();
			sep = root.includes('\\') ? '\\' : '/';
			const themesDir = [root, pluginId, 'themes'].join(sep);
			folders = checked
				? [...checked.keys()].map((name) => ({ name, path: themesDir + sep + name, is_dir: true }))
				: await this.#host.listDirectory(themesDir);
		} catch {
			return;
		}
		const added: ThemeDefinition[] = [];
		const seen = new Set<string>();
		try {
			for (const folder of folders.filter((f) => f.is_dir)) {
				const names = checked?.get(folder.name) ?? new Set((await this.#host.listDirectory(folder.path)).map((e) => e.name));
				const hasJson = names.has('theme.json');
				const hasCss = names.has('theme.css');
				if (hasJson !== hasCss) throw new Error(`Theme "${folder.name}" must contain both theme.json and theme.css`);
				if (!hasJson) continue;
				const jsonPath = folder.path + sep + 'theme.json';
				const cssPath = folder.path + sep + 'theme.css';
				const [jsonText, css] = await Promise.all([this.#host.readText(jsonPath), this.#host.readText(cssPath)]);
				const manifest = validateThemeManifest(JSON.parse(jsonText), pluginId, jsonPath, this.#host.cssSupports);
				const tokens = validateThemeTokens(css, cssPath, this.#host.cssSupports);
				if (seen.has(manifest.id) || this.#host.themes.hasTheme(manifest.id)) {
					throw new Error(`Theme id collision: "${manifest.id}" is already registered`);
				}
				seen.add(manifest.id);
				const theme: ThemeDefinition = {
					id: manifest.id,
					name: manifest.name,
					mode: manifest.mode,
					...(manifest.author !== undefined ? { author: manifest.author } : {}),
					preview: manifest.preview ?? {
						background: tokens.get('--surface-base')!,
						foreground: tokens.get('--text-primary')!,
						accent: tokens.get('--accent-primary')!
					},
					cssUrl: this.#host.sheetUrl(new Map(REQUIRED_THEME_TOKENS.map((t) => [t, tokens.get(t)!])))
				};
				this.#host.themes.register(theme);
				added.push(theme);
			}
		} catch (err) {
			for (const theme of added) this.#host.themes.unregister(theme.id);
			throw err;
		}
		if (added.length > 0) this.#registered.set(pluginId, added);
	}

	unregisterPluginThemes(pluginId: string): void {
		const themes = this.#registered.get(pluginId);
		if (!themes) return;
		if (!this.#removed.has(pluginId)) this.#removed.set(pluginId, themes);
		for (const theme of themes) this.#host.themes.unregister(theme.id);
		this.#registered.delete(pluginId);
	}

	/** After a successful activation: preferences naming a theme that did not come back return to the defaults. */
	async commitPluginThemeRegistration(pluginId: string): Promise<void> {
		if (!this.#removed.has(pluginId)) return;
		const back = new Set((this.#registered.get(pluginId) ?? []).map((t) => t.id));
		await this.#settleRemoval(pluginId, back);
	}

	/** After a disable or uninstall has been persisted. */
	async commitPluginThemeRemoval(pluginId: string): Promise<void> {
		if (!this.#removed.has(pluginId)) return;
		await this.#settleRemoval(pluginId, new Set());
	}

	async #settleRemoval(pluginId: string, kept: Set<string>): Promise<void> {
		const removed = new Set(this.#removed.get(pluginId)!.map((t) => t.id).filter((id) => !kept.has(id)));
		const prefs = this.#host.preferences;
		if (removed.has(prefs.lightTheme)) await prefs.setLightTheme(DEFAULT_LIGHT_THEME);
		if (removed.has(prefs.darkTheme)) await prefs.setDarkTheme(DEFAULT_DARK_THEME);
		this.#removed.delete(pluginId);
		this.#host.themes.applyBasedOnPreference({
			colorScheme: prefs.colorScheme as ThemePreference['colorScheme'],
			lightTheme: prefs.lightTheme,
			darkTheme: prefs.darkTheme
		});
	}
}
