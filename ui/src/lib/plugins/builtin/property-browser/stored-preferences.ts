// The panel's stored preferences: read once ahead, beside the index, as the panel is chosen, and
// taken by the panel as it mounts; a save in between makes that reading stale.
import { invoke, invokePlugin } from '$lib/core/bridge';
import { windowPluginStorageFile, type PluginStorageAPI } from '$lib/plugins/settings/plugin-storage';
import { PREFERENCES_KEY, PROPERTY_BROWSER_ID } from './preferences';

export const propertyBrowserStorage = (): PluginStorageAPI => windowPluginStorageFile({ invoke, invokePlugin }).forPlugin(PROPERTY_BROWSER_ID);

let ahead: Promise<unknown> | null = null;

const read = (storage: PluginStorageAPI) => storage.get(PREFERENCES_KEY).catch(() => null);

export function readStoredPreferencesAhead(storage: PluginStorageAPI = propertyBrowserStorage()): void {
	ahead ??= read(storage);
}

/** The reading made ahead, else a new one; either is taken once. */
export function takeStoredPreferences(storage: PluginStorageAPI = propertyBrowserStorage()): Promise<unknown> {
	const reading = ahead ?? read(storage);
	ahead = null;
	return reading;
}

export function saveStoredPreferences(value: unknown, storage: PluginStorageAPI = propertyBrowserStorage()): Promise<void> {
	ahead = null;
	return storage.set(PREFERENCES_KEY, value);
}
