import type { CoreShell } from './shell';

export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** Translucency of one window: the root marker the stylesheet switches on, and the native effect. */
export class WindowPresentation {
	shell = $state<CoreShell>('main');
	#preference: () => boolean;
	#invoke: Invoke;
	#resolve: () => CoreShell;
	#root: () => HTMLElement | null;

	constructor(options: {
		invoke: Invoke;
		preference: () => boolean;
		resolve: () => CoreShell;
		root?: () => HTMLElement | null;
	}) {
		this.#invoke = options.invoke;
		this.#preference = options.preference;
		this.#resolve = options.resolve;
		this.#root = options.root ?? (() => (typeof document === 'undefined' ? null : document.documentElement));
	}

	get hasTransparencyCapability(): boolean {
		return this.shell === 'main' || this.shell === 'settings';
	}

	get isTransparent(): boolean {
		return this.#preference() && this.hasTransparencyCapability;
	}

	setShell(kind: CoreShell): void {
		this.shell = kind;
		this.applyRootMarker();
	}

	resolveShell(): void {
		this.setShell(this.#resolve());
	}

	applyRootMarker(): void {
		this.#root()?.setAttribute('data-window-transparency', this.isTransparent ? 'on' : 'off');
	}

	async applyNativePreference(): Promise<void> {
		try {
			await this.#invoke('apply_window_transparency_cmd', { enabled: this.#preference() });
		} catch {
			// the marker still follows the preference
		}
	}

	applyPreference(): Promise<void> {
		this.applyRootMarker();
		return this.applyNativePreference();
	}
}
