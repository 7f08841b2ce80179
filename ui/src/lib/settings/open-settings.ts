// The one way the interface opens the settings window.
import { invoke as coreInvoke } from '$lib/core/bridge';

type Invoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

/** The reference the window is opened on: toolbar:pathbar for the path-bar target, else the category. */
export function settingsReference(initialCategory = 'general', toolbarTarget?: 'pathbar'): string {
	return initialCategory === 'toolbar' && toolbarTarget ? `toolbar:${toolbarTarget}` : initialCategory;
}

export async function openSettingsWindow(
	initialCategory = 'general',
	toolbarTarget?: 'pathbar',
	invoke: Invoke = coreInvoke
): Promise<void> {
	await invoke('open_settings_window_cmd', { initialCategory: settingsReference(initialCategory, toolbarTarget) });
}

/** Kept for older callers; opens the same window. */
export const openSettingsModal = openSettingsWindow;
