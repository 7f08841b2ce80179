// The per-extension open-with preference: what a double-click on a file of that extension opens.

/** "system"; "plugin:" and a preview provider id; "app:" and an application path (as the core lists it). */
export type OpenWithPreferenceValue = string;

const PLUGIN_PREFIX = 'plugin:';
const APP_PREFIX = 'app:';

/** Lower case, one leading dot removed. */
export function normalizeExtension(ext: string): string {
	const lower = ext.toLowerCase();
	return lower.startsWith('.') ? lower.slice(1) : lower;
}

/** The text after the last dot, lower-cased; "" without a dot (".bashrc" gives "bashrc"). */
export function getExtensionFromFilename(name: string): string {
	const dot = name.lastIndexOf('.');
	return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export const encodePluginPreference = (providerId: string): OpenWithPreferenceValue => PLUGIN_PREFIX + providerId;
export const encodeAppPreference = (appBundlePath: string): OpenWithPreferenceValue => APP_PREFIX + appBundlePath;

/** "system", or a "plugin:"/"app:" value with something after its prefix; anything else is no preference. */
export function parseOpenWithPreference(raw: unknown): OpenWithPreferenceValue | null {
	if (typeof raw !== 'string') return null;
	if (raw === 'system') return raw;
	for (const prefix of [PLUGIN_PREFIX, APP_PREFIX]) if (raw.startsWith(prefix) && raw.length > prefix.length) return raw;
	return null;
}

/** The provider id of a "plugin:" value, else null. */
export const pluginIdOf = (value: OpenWithPreferenceValue): string | null =>
	value.startsWith(PLUGIN_PREFIX) && value.length > PLUGIN_PREFIX.length ? value.slice(PLUGIN_PREFIX.length) : null;

/** The application path of an "app:" value, else null. */
export const appPathOf = (value: OpenWithPreferenceValue): string | null =>
	value.startsWith(APP_PREFIX) && value.length > APP_PREFIX.length ? value.slice(APP_PREFIX.length) : null;

/**
 * The stored overrides as preferences, keyed by normalised extension: "default" is dropped,
 * the older "preview" becomes the plug-in preference `migratePreview` names (dropped without one),
 * invalid values are dropped.
 */
export function parseOpenWithOverrides(
	raw: Readonly<Record<string, unknown>>,
	migratePreview: (ext: string) => string | null
): Record<string, OpenWithPreferenceValue> {
	const out: Record<string, OpenWithPreferenceValue> = {};
	for (const [key, value] of Object.entries(raw)) {
		const ext = normalizeExtension(key);
		if (value === 'default') continue;
		if (value === 'preview') {
			const provider = migratePreview(ext);
			if (provider) out[ext] = encodePluginPreference(provider);
			continue;
		}
		const parsed = parseOpenWithPreference(value);
		if (parsed !== null) out[ext] = parsed;
	}
	return out;
}

export const openWithPreferencesEqual = (a: OpenWithPreferenceValue | null, b: OpenWithPreferenceValue | null): boolean => a === b;
