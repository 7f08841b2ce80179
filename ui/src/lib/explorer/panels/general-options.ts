// The explorer switches of the General options panel and the preference key each one writes.
import type { ExplorerPreferences } from '../view-model/view-manager.svelte';

export type ExplorerSwitchKey = 'show_hidden_files' | 'show_parent_dir' | 'show_file_extensions' | 'folders_first';

export interface ExplorerSwitch {
	key: ExplorerSwitchKey;
	label: string;
	/** Its value when the preferences do not name it. */
	fallback: boolean;
}

export const EXPLORER_SWITCHES: readonly ExplorerSwitch[] = [
	{ key: 'show_hidden_files', label: 'Show Hidden Files', fallback: false },
	{ key: 'show_parent_dir', label: 'Show Parent Directory', fallback: false },
	{ key: 'show_file_extensions', label: 'Show File Extensions', fallback: true },
	{ key: 'folders_first', label: 'Folders First', fallback: true }
];

export function explorerSwitchValue(prefs: ExplorerPreferences, s: ExplorerSwitch): boolean {
	const value = prefs[s.key];
	return typeof value === 'boolean' ? value : s.fallback;
}
