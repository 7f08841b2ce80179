// Looks for a newer version through the shell's updater plug-in, silently.
import type { CoreModule, PluginInvoke } from './core.svelte';

export const UPDATE_CHECK_DELAY_MS = 5_000;
export const UPDATE_CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;

export interface AvailableUpdate {
	version: string;
	currentVersion: string | null;
	date: string | null;
	body: string | null;
	rid: number | null;
}

export interface UpdateManagerOptions {
	invokePlugin: PluginInvoke;
	/** Opens the settings window at a category. */
	openSettings: (category: string) => Promise<unknown> | void;
}

const text = (value: unknown) => (typeof value === 'string' ? value : null);

/** The plug-in answers null when there is nothing newer, else the update it found. */
export function readUpdateAnswer(answer: unknown): AvailableUpdate | null {
	const a = answer as Record<string, unknown> | null;
	if (!a || typeof a !== 'object' || a.available !== true || typeof a.version !== 'string') return null;
	return {
		version: a.version,
		currentVersion: text(a.currentVersion),
		date: text(a.date),
		body: text(a.body),
		rid: typeof a.rid === 'number' ? a.rid : null
	};
}

export class UpdateManager implements CoreModule {
	available = $state<AvailableUpdate | null>(null);
	downloading = $state(false);
	#options: UpdateManagerOptions;
	#timer: ReturnType<typeof setTimeout> | null = null;
	#interval: ReturnType<typeof setInterval> | null = null;
	#checking: Promise<void> | null = null;

	constructor(options: UpdateManagerOptions) {
		this.#options = options;
	}

	/** The footer badge shows while an update is available and not downloading. */
	get visible(): boolean {
		return this.available !== null && !this.downloading;
	}

	get version(): string | null {
		return this.available?.version ?? null;
	}

	init(): void {
		if (this.#timer || this.#interval) return;
		this.#timer = setTimeout(() => {
			this.#timer = null;
			void this.check();
		}, UPDATE_CHECK_DELAY_MS);
		this.#interval = setInterval(() => void this.check(), UPDATE_CHECK_INTERVAL_MS);
	}

	/** A failed check changes nothing and reports nothing. */
	check(): Promise<void> {
		this.#checking ??= (async () => {
			try {
				this.available = readUpdateAnswer(await this.#options.invokePlugin('updater', 'check', {}));
			} catch {
				// silent by design
			} finally {
				this.#checking = null;
			}
		})();
		return this.#checking;
	}

	open(): void {
		void Promise.resolve(this.#options.openSettings('updates')).catch(() => {});
	}

	destroy(): void {
		if (this.#timer) clearTimeout(this.#timer);
		if (this.#interval) clearInterval(this.#interval);
		this.#timer = null;
		this.#interval = null;
	}
}
