// The application and plug-in contract versions of this window, asked of the core once.
import { compareSemver, validateSemver } from './semver';

export const SUPPORTED_PLUGIN_API_VERSION = '1.0.0';
const UNKNOWN_APP_VERSION = '0.0.0-dev';

let appVersion: string | null = null;
let apiVersion: string | null = null;

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

export async function cachePluginRuntimeFromNative(invoke: Invoke): Promise<void> {
	const [app, api] = await Promise.all([
		invoke<string>('get_app_version_cmd'),
		invoke<string>('get_supported_plugin_api_version_cmd')
	]);
	appVersion = typeof app === 'string' ? app.trim() : null;
	apiVersion = typeof api === 'string' ? api.trim() : null;
}

export const getAppVersion = () => appVersion ?? UNKNOWN_APP_VERSION;
export const getSupportedPluginApiVersion = () => apiVersion ?? SUPPORTED_PLUGIN_API_VERSION;

/** Forgets the cached versions (tests). */
export function resetPluginRuntime(): void {
	appVersion = null;
	apiVersion = null;
}

interface Versioned {
	minAppVersion: string;
	pluginApiVersion: string;
}

export function isPluginCompatible(manifest: Versioned): boolean {
	const app = getAppVersion();
	if (!validateSemver(app) || !validateSemver(manifest.minAppVersion)) return false;
	return compareSemver(app, manifest.minAppVersion) >= 0;
}

export const isPluginApiCompatible = (manifest: Versioned) => manifest.pluginApiVersion === getSupportedPluginApiVersion();
export const isPluginRuntimeCompatible = (manifest: Versioned) => isPluginCompatible(manifest) && isPluginApiCompatible(manifest);
