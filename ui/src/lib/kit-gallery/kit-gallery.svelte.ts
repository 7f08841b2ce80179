import {
	DEFAULT_DARK_THEME,
	getThemeManager,
	registerBuiltinThemes,
	type ThemeDefinition,
	type ThemeManager
} from 'brenmoor-ui';

/** State of the kit gallery page: the theme switcher and the demo values. */
export class KitGalleryState {
	themes = $state.raw<ThemeDefinition[]>([]);
	checked = $state(true);
	toggled = $state(false);
	name = $state('Quarterly report.md');
	count = $state(3);
	view = $state<string | undefined>('details');
	zoom = $state(50);
	rating = $state(3);
	order = $state(['Downloads', 'Documents', 'Pictures', 'Music']);

	#themes: ThemeManager;

	constructor(themes: ThemeManager = getThemeManager()) {
		this.#themes = themes;
	}

	get activeThemeId(): string | null {
		return this.#themes.activeThemeId;
	}

	start(): void {
		registerBuiltinThemes(this.#themes);
		this.themes = this.#themes.getAllThemes();
		void this.#themes.whenComplete().then(() => (this.themes = this.#themes.getAllThemes()));
		if (this.#themes.activeThemeId === null) this.#themes.apply(DEFAULT_DARK_THEME);
	}

	applyTheme(id: string): void {
		this.#themes.apply(id);
	}

	previewMove(from: number, to: number): void {
		const next = [...this.order];
		const [moved] = next.splice(from, 1);
		next.splice(to, 0, moved);
		this.order = next;
	}
}
