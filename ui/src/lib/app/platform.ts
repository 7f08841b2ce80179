export type AppPlatform = 'macos' | 'windows' | 'linux';

export type PlatformQuery = () => Promise<string>;

export function platformFromName(name: string): AppPlatform {
	if (name === 'macos' || name === 'ios') return 'macos';
	if (name === 'windows') return 'windows';
	return 'linux';
}

export function platformFromBrowser(platformText: string, userAgent: string): AppPlatform {
	const p = platformText.toUpperCase();
	if (p.includes('MAC')) return 'macos';
	if (p.includes('WIN')) return 'windows';
	const ua = userAgent.toLowerCase();
	if (ua.includes('mac')) return 'macos';
	if (ua.includes('win')) return 'windows';
	return 'linux';
}

export async function detectAppPlatform(query?: PlatformQuery): Promise<AppPlatform> {
	if (query) {
		try {
			return platformFromName(await query());
		} catch {
			// fall back to what the browser says
		}
	}
	const nav = typeof navigator === 'undefined' ? undefined : navigator;
	return platformFromBrowser(nav?.platform ?? '', nav?.userAgent ?? '');
}

let detected: AppPlatform | null = null;
let detecting: Promise<AppPlatform> | null = null;

/** The first detection, cached for the life of the page. */
export function getAppPlatform(query?: PlatformQuery): Promise<AppPlatform> {
	detecting ??= detectAppPlatform(query).then((p) => (detected = p));
	return detecting;
}

let browserGuess: AppPlatform | null = null;

/** The cached platform once detected; the browser's guess before (read once: many callers ask while the window mounts). */
export function currentAppPlatform(): AppPlatform {
	if (detected) return detected;
	const nav = typeof navigator === 'undefined' ? undefined : navigator;
	browserGuess ??= platformFromBrowser(nav?.platform ?? '', nav?.userAgent ?? '');
	return browserGuess;
}

export const isMacOS = () => currentAppPlatform() === 'macos';
export const isWindows = () => currentAppPlatform() === 'windows';
export const isLinux = () => currentAppPlatform() === 'linux';
export const isWindowsOrLinux = () => !isMacOS();
