// Keeps every window in step after preferences change in one of them or in the core.

export const PREFERENCES_CHANGED_EVENT = 'quorex-preferences-changed';
export const SETTINGS_NAVIGATE_EVENT = 'quorex-settings-navigate';

export type ShellListen = <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
export type ShellEmit = (event: string, payload?: unknown) => Promise<void>;

export async function emitPreferencesChanged(emit: ShellEmit): Promise<void> {
	try {
		await emit(PREFERENCES_CHANGED_EVENT);
	} catch {
		// outside the shell there is nobody to tell
	}
}

/** One listener per window; each arrival runs `apply` without waiting for it. Answers how to stop. */
export function setupPreferencesSync(listen: ShellListen, apply: () => Promise<void>): () => void {
	let stopped = false;
	let off: (() => void) | null = null;
	listen(PREFERENCES_CHANGED_EVENT, () => {
		void apply().catch((err) => console.warn('Could not apply preferences from disk:', err));
	}).then(
		(unlisten) => {
			if (stopped) unlisten();
			else off = unlisten;
		},
		() => {}
	);
	return () => {
		stopped = true;
		off?.();
	};
}

export interface PreferencesTarget {
	config: { reload(): Promise<void>; colorScheme: string; lightTheme: string; darkTheme: string; hiddenFileGlobs: string[] };
	state: { reload(): Promise<void> };
	shortcuts?: { reload(): Promise<void> };
	applyTheme(scheme: string, light: string, dark: string): void;
	applyWindowPresentation(): Promise<void> | void;
	isAppBootstrapped: boolean;
	reinitializePluginLoader?(): Promise<void> | void;
	emit(id: string, payload: unknown): void;
}

export async function applyPreferencesFromDisk(t: PreferencesTarget): Promise<void> {
	await Promise.all([t.config.reload(), t.state.reload(), t.shortcuts?.reload()]);
	// The configuration manager's reload has set this window's zoom already.
	t.applyTheme(t.config.colorScheme, t.config.lightTheme, t.config.darkTheme);
	await t.applyWindowPresentation();
	if (t.isAppBootstrapped) {
		await t.reinitializePluginLoader?.();
		t.emit('core.config.hidden-globs.changed', { globs: [...t.config.hiddenFileGlobs] });
	}
}
