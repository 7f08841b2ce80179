import { builtinThemeSheet, defaultThemeEntries, loadBuiltinThemeEntries, themeFromDirectory } from './builtin-themes';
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
	/** Bumped on every change to the set, so lookups read in a template follow it. */
	#version = $state(0);
	/** Set once the built-in themes are registered here: they paint before their manifests load. */
	#builtins = false;
	#complete: Promise<void> | null = null;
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
		this.#version++;
	}

	unregister(themeId: string): boolean {
		if (!this.#themes.has(themeId)) return false;
		if (this.activeThemeId === themeId) this.clearTheme();
		this.#version++;
		return this.#themes.delete(themeId);
	}

	getTheme(themeId: string): ThemeDefinition | undefined {
		void this.#version;
		return this.#themes.get(themeId);
	}

	/** Also true for a built-in theme whose manifest has not loaded yet. */
	hasTheme(themeId: string): boolean {
		void this.#version;
		return this.#themes.has(themeId) || this.#unloadedBuiltin(themeId) !== undefined;
	}

	/** A theme's mode, known for a built-in theme before its manifest loads. */
	themeMode(themeId: string): ThemeMode | undefined {
		return this.getTheme(themeId)?.mode ?? this.#unloadedBuiltin(themeId)?.mode;
	}

	/** Only the themes registered so far: `whenComplete` first for the whole list. */
	getAllThemes(): ThemeDefinition[] {
		void this.#version;
		return [...this.#themes.values()];
	}

	/**
	 * Settles once every built-in theme's manifest is registered (at once when the built-ins were never
	 * asked for); the built-ins then come first, in table order. A failed load is tried on the next call.
	 */
	whenComplete(): Promise<void> {
		if (!this.#builtins) return Promise.resolve();
		this.#complete ??= loadBuiltinThemeEntries().then(
			(entries) => {
				const others = [...this.#themes.values()].filter((t) => !entries.some((b) => b.id === t.id));
				const kept = entries.map((b) => this.#themes.get(b.id) ?? b);
				this.#themes = new Map([...kept, ...others].map((t) => [t.id, t]));
				this.#version++;
			},
			(err) => {
				this.#complete = null;
				throw err;
			}
		);
		return this.#complete;
	}

	getThemesByMode(mode: ThemeMode): ThemeDefinition[] {
		return this.getAllThemes().filter((theme) => theme.mode === mode);
	}

	/** Applies a theme regardless of the colour-scheme preference. */
	apply(themeId: string): void {
		const theme = this.#themes.get(themeId) ?? this.#unloadedBuiltin(themeId);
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
		const theme = this.#themes.get(themeId) ?? this.#unloadedBuiltin(themeId);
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
		this.#builtins = false;
		this.#complete = null;
		this.#version++;
	}

	/** Marks the built-in themes as registered here; the defaults' manifests are in at once. */
	registerBuiltins(): void {
		for (const theme of defaultThemeEntries) {
			if (!this.#themes.has(theme.id)) this.register(theme);
		}
		this.#builtins = true;
	}

	#unloadedBuiltin(themeId: string): Pick<ThemeDefinition, 'id' | 'mode' | 'cssUrl'> | undefined {
		if (!this.#builtins || this.#themes.has(themeId)) return undefined;
		const sheet = builtinThemeSheet(themeId);
		return sheet && { id: themeId, ...sheet };
	}

	dispose(): void {
		this.#env.lightQuery?.removeEventListener('change', this.#onSchemeChange);
	}

	#applyTheme(theme: Pick<ThemeDefinition, 'id' | 'cssUrl'>): void {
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

/**
 * Registers the built-in themes whose ids are not yet registered: the defaults at once, every other one
 * paintable at once and listed from `whenComplete`.
 */
export function registerBuiltinThemes(manager: ThemeManager = getThemeManager()): void {
	manager.registerBuiltins();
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
