import { builtinThemeEntries, themeFromDirectory } from './builtin-themes';
import type { ThemeDefinition, ThemeManifest, ThemeMode, ThemePreference, ThemePreview } from './tokens';

export const ACTIVE_THEME_LINK_ID = 'qrx-active-theme';

/** The part of a media query list the manager uses. */
export interface ColorSchemeQuery {
	readonly matches: boolean;
	addEventListener(type: 'change', listener: () => void): void;
	removeEventListener(type: 'change', listener: () => void): void;
}

export interface ThemeEnvironment {
	document: Document | null;
	/** The "prefers light" query; null when the platform cannot tell. */
	lightQuery: ColorSchemeQuery | null;
	warn(message: string): void;
}

export type ThemeInput = ThemeDefinition | { manifest: ThemeManifest; cssUrl: string };

function defaultEnvironment(): ThemeEnvironment {
	const doc = typeof document === 'undefined' ? null : document;
	const lightQuery =
		typeof window !== 'undefined' && typeof window.matchMedia === 'function'
			? window.matchMedia('(prefers-color-scheme: light)')
			: null;
	return { document: doc, lightQuery, warn: (message) => console.warn(message) };
}

export class ThemeManager {
	activeThemeId = $state<string | null>(null);
	systemPrefersDark = $state(true);

	#themes = new Map<string, ThemeDefinition>();
	#env: ThemeEnvironment;
	#preference: ThemePreference | null = null;
	#onSchemeChange = () => {
		this.systemPrefersDark = this.#readSystemPrefersDark();
		if (this.#preference?.colorScheme === 'system') this.applyBasedOnPreference(this.#preference);
	};

	constructor(env: ThemeEnvironment = defaultEnvironment()) {
		this.#env = env;
		this.systemPrefersDark = this.#readSystemPrefersDark();
		env.lightQuery?.addEventListener('change', this.#onSchemeChange);
	}

	register(input: ThemeInput): void {
		const theme = 'manifest' in input ? themeFromDirectory(input.manifest, input.cssUrl) : { ...input };
		if (this.#themes.has(theme.id)) {
			this.#env.warn(`[ThemeManager] Theme "${theme.id}" already registered, replacing…`);
		}
		this.#themes.set(theme.id, theme);
	}

	unregister(themeId: string): boolean {
		if (!this.#themes.has(themeId)) return false;
		if (this.activeThemeId === themeId) this.clearTheme();
		return this.#themes.delete(themeId);
	}

	getTheme(themeId: string): ThemeDefinition | undefined {
		return this.#themes.get(themeId);
	}

	hasTheme(themeId: string): boolean {
		return this.#themes.has(themeId);
	}

	getAllThemes(): ThemeDefinition[] {
		return [...this.#themes.values()];
	}

	getThemesByMode(mode: ThemeMode): ThemeDefinition[] {
		return this.getAllThemes().filter((theme) => theme.mode === mode);
	}

	/** Applies a theme regardless of the colour-scheme preference. */
	apply(themeId: string): void {
		const theme = this.#themes.get(themeId);
		if (!theme) {
			this.#env.warn(`[ThemeManager] Theme "${themeId}" not found`);
			return;
		}
		this.#applyTheme(theme);
	}

	applyBasedOnPreference(preference: ThemePreference): void {
		this.#preference = { ...preference };
		const dark =
			preference.colorScheme === 'system' ? this.systemPrefersDark : preference.colorScheme === 'dark';
		const themeId = dark ? preference.darkTheme : preference.lightTheme;
		const theme = this.#themes.get(themeId);
		if (!theme) {
			this.#env.warn(`[ThemeManager] Theme "${themeId}" not found, skipping apply`);
			return;
		}
		this.#applyTheme(theme);
	}

	clearTheme(): void {
		const doc = this.#env.document;
		if (!doc) return;
		doc.getElementById(ACTIVE_THEME_LINK_ID)?.remove();
		doc.documentElement.removeAttribute('data-theme');
		this.activeThemeId = null;
	}

	clear(): void {
		this.clearTheme();
		this.#themes.clear();
	}

	dispose(): void {
		this.#env.lightQuery?.removeEventListener('change', this.#onSchemeChange);
	}

	#applyTheme(theme: ThemeDefinition): void {
		const doc = this.#env.document;
		if (!doc) return;
		doc.documentElement.setAttribute('data-theme', theme.id);
		let link = doc.getElementById(ACTIVE_THEME_LINK_ID) as HTMLLinkElement | null;
		if (!link) {
			link = doc.createElement('link');
			link.id = ACTIVE_THEME_LINK_ID;
			link.rel = 'stylesheet';
			doc.head.appendChild(link);
		}
		link.href = theme.cssUrl;
		this.activeThemeId = theme.id;
	}

	#readSystemPrefersDark(): boolean {
		return !(this.#env.lightQuery?.matches ?? false);
	}
}

let pageManager: ThemeManager | null = null;

export function getThemeManager(): ThemeManager {
	pageManager ??= new ThemeManager();
	return pageManager;
}

/** Registers every built-in theme whose id is not yet registered, in table order. */
export function registerBuiltinThemes(manager: ThemeManager = getThemeManager()): void {
	for (const theme of builtinThemeEntries) {
		if (!manager.hasTheme(theme.id)) manager.register(theme);
	}
}

/** Reads the preview colours from an element's computed tokens; undefined when any is empty. */
export function deriveThemePreview(root: Element): ThemePreview | undefined {
	const view = root.ownerDocument?.defaultView;
	if (!view) return undefined;
	const style = view.getComputedStyle(root);
	const background = style.getPropertyValue('--surface-base').trim();
	const foreground = style.getPropertyValue('--text-primary').trim();
	const accent = style.getPropertyValue('--accent-primary').trim();
	if (!background || !foreground || !accent) return undefined;
	return { background, foreground, accent };
}
