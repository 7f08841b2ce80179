// A dock arrangement the layout runtime cannot parse would keep the main window from ever
// becoming ready; it is replaced by the default arrangement once the database is backed up.
// Answers the arrangement the docks start from, so they need not ask for it again.
import { LAYOUT_VERSION, defaultLayoutConfig } from '$lib/layout';
import type { Invoke, Notifier } from './core.svelte';
import { errorMessage } from './error';

export async function repairUnreadableDockArrangement(invoke: Invoke, notify: Notifier): Promise<string | null> {
	const text = await invoke<string | null>('get_dock_arrangement_cmd');
	if (typeof text !== 'string') return null;
	try {
		JSON.parse(text);
		return text;
	} catch {
		// repaired below
	}
	let backupPath: string;
	try {
		backupPath = await invoke<string>('backup_app_database_cmd');
	} catch (err) {
		throw new Error(`The dock arrangement cannot be read and could not be backed up: ${errorMessage(err)}`);
	}
	const snapshot = { version: LAYOUT_VERSION, config: defaultLayoutConfig(), moduleStates: {} };
	const snapshotJson = JSON.stringify(snapshot);
	await invoke('set_dock_arrangement_cmd', { snapshotJson });
	notify.warning(
		'The dock arrangement could not be read and was reset to the default.',
		`The previous application database was copied to ${backupPath}.`
	);
	return snapshotJson;
}
