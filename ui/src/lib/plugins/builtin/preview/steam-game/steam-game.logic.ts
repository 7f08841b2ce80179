// Steam install folders: which folders are games, how play time and platforms are written, and the client links.
import { SystemIcons } from 'brenmoor-ui';
import type { PluginSettingsSchema } from '$lib/plugins/types';
import { STEAM_PLUGIN_ID } from '../settings-ids';

export { STEAM_PLUGIN_ID };
export const PLAYTIME_KEY = 'playtimeDisplay';
export const PLAYTIME_MODES = ['hoursMinutes', 'decimalHours', 'totalMinutes', 'totalSeconds', 'compact'] as const;
export type PlaytimeMode = (typeof PLAYTIME_MODES)[number];

export const STEAM_SETTINGS: PluginSettingsSchema = {
	title: 'Steam game preview',
	fields: [
		{
			key: PLAYTIME_KEY,
			type: 'select',
			label: 'Playtime format',
			description: 'How locally recorded play time is shown below the game title (from Steam userdata/localconfig).',
			default: 'hoursMinutes',
			options: [
				{ value: 'hoursMinutes', label: 'Hours & minutes (e.g. 142h 35m)' },
				{ value: 'decimalHours', label: 'Decimal hours (e.g. 142.6 h)' },
				{ value: 'totalMinutes', label: 'Total minutes' },
				{ value: 'totalSeconds', label: 'Total seconds (e.g. 513,000 sec)' },
				{ value: 'compact', label: 'Compact (days for long sessions)' }
			]
		}
	]
};

export const playtimeMode = (stored: unknown): PlaytimeMode =>
	(PLAYTIME_MODES as readonly unknown[]).includes(stored) ? (stored as PlaytimeMode) : 'hoursMinutes';

export interface SteamGamePreviewDto {
	name?: string;
	appId?: string;
	sizeOnDisk?: number;
	lastUpdated?: number;
	lastPlayed?: number;
	buildId?: string | number;
	developer?: string;
	publisher?: string;
	oslist?: string;
	homepage?: string;
	playtimeSeconds?: number;
	librarycacheRoot?: string;
	coverPath?: string;
	heroPath?: string;
	iconPath?: string;
	errorHint?: string;
}

/** A folder directly inside a steamapps/common folder. */
export function isSteamGameFolder(path: string): boolean {
	const segments = path.replace(/\\/g, '/').replace(/\/+$/, '').split('/').filter((s) => s !== '');
	if (segments.length < 3) return false;
	return segments[segments.length - 2].toLowerCase() === 'common' && segments[segments.length - 3].toLowerCase() === 'steamapps';
}

function hoursMinutes(hours: number, minutes: number): string {
	if (hours > 0 && minutes > 0) return `${hours}h ${minutes}m`;
	if (hours > 0) return `${hours}h`;
	return `${minutes} min`;
}

export function formatSteamPlaytime(seconds: unknown, mode: PlaytimeMode, format: (n: number) => string = (n) => n.toLocaleString()): string {
	const value = typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
	if (value === 0) return mode === 'decimalHours' ? '0 h' : mode === 'totalSeconds' ? '0 sec' : '0 min';
	if (mode === 'decimalHours') return `${(value / 3600).toFixed(1)} h`;
	if (mode === 'totalMinutes') return `${format(Math.round(value / 60))} min`;
	if (mode === 'totalSeconds') return `${format(Math.round(value))} sec`;
	const hours = Math.floor(value / 3600);
	const minutes = Math.floor((value % 3600) / 60);
	if (mode === 'compact' && hours >= 48) {
		const days = Math.floor(hours / 24);
		const rest = hours % 24;
		return rest > 0 ? `${days}d ${rest}h` : `${days}d`;
	}
	return hoursMinutes(hours, minutes);
}

export interface PlatformBadge {
	icon: string;
	tooltip: string;
}

const PLATFORMS: [string[], PlatformBadge][] = [
	[['windows', 'win32', 'win'], { icon: 'mdi:microsoft-windows', tooltip: 'Windows' }],
	[['macos', 'osx', 'mac'], { icon: 'mdi:apple', tooltip: 'macOS' }],
	[['linux'], { icon: 'mdi:linux', tooltip: 'Linux' }],
	[['steamos'], { icon: 'mdi:steam', tooltip: 'SteamOS' }]
];
// The kit's own help glyph.
export const HELP_ICON = SystemIcons.help;

export function platformBadges(oslist: string | undefined): PlatformBadge[] {
	const badges: PlatformBadge[] = [];
	for (const raw of (oslist ?? '').split(/[,/|]+/)) {
		const token = raw.trim().toLowerCase();
		if (token === '') continue;
		const known = PLATFORMS.find(([names]) => names.includes(token))?.[1];
		const badge = known ?? { icon: HELP_ICON, tooltip: raw.trim() };
		if (!badges.some((b) => b.tooltip.toLowerCase() === badge.tooltip.toLowerCase())) badges.push(badge);
	}
	return badges;
}

/** Launch and store links of the Steam client, only for an app id made of digits. */
export function steamLinks(appId: unknown): { play: string; store: string } | null {
	const id = typeof appId === 'number' ? String(appId) : typeof appId === 'string' ? appId.trim() : '';
	if (!/^\d+$/.test(id)) return null;
	return { play: `steam://launch/${id}`, store: `steam://store/${id}` };
}

const SIZE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];
/** One decimal always: "0 B", "1.5 GB", "12.0 MB". */
export function steamSize(bytes: number): string {
	if (!(bytes > 0)) return '0 B';
	let value = bytes;
	let unit = 0;
	while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
		value /= 1024;
		unit++;
	}
	return `${value.toFixed(1)} ${SIZE_UNITS[unit]}`;
}
