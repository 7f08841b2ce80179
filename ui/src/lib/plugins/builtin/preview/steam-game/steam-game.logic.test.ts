// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatSteamPlaytime, isSteamGameFolder, platformBadges, playtimeMode, steamLinks, steamSize } from './steam-game.logic';

const thousands = (n: number) => n.toLocaleString('en-US');

describe('Steam game folders', () => {
	it.each([
		['D:\\Games\\SteamLibrary\\steamapps\\common\\Portal\\', true],
		['D:\\Games\\SteamLibrary\\steamapps\\common\\Portal\\bin', false],
		['/home/me/.steam/steam/SteamApps/Common/Half-Life', true],
		['/steamapps/common', false],
		['common/Portal', false]
	])('%s is a game folder: %s', (path, yes) => expect(isSteamGameFolder(path)).toBe(yes));
});

describe('play time', () => {
	it.each([
		['hoursMinutes', 513_000, '142h 30m'],
		['decimalHours', 513_000, '142.5 h'],
		['compact', 513_000, '5d 22h'],
		['totalMinutes', 513_000, '8,550 min'],
		['totalSeconds', 513_000, '513,000 sec'],
		['hoursMinutes', 0, '0 min'],
		['decimalHours', 0, '0 h'],
		['totalSeconds', Number.NaN, '0 sec'],
		['hoursMinutes', 7200, '2h'],
		['hoursMinutes', 1500, '25 min'],
		['compact', 48 * 3600, '2d'],
		['compact', 47 * 3600 + 60, '47h 1m']
	] as const)('%s of %d s reads %s', (mode, seconds, text) => expect(formatSteamPlaytime(seconds, mode, thousands)).toBe(text));

	it('takes an unknown stored mode as hours and minutes', () => {
		expect(playtimeMode('weeks')).toBe('hoursMinutes');
		expect(playtimeMode('compact')).toBe('compact');
	});
});

describe('platform badges and links', () => {
	it('gives one badge per platform', () => {
		expect(platformBadges('Windows, win32 / linux').map((b) => b.tooltip)).toEqual(['Windows', 'Linux']);
		expect(platformBadges('mac|SteamOS|amiga').map((b) => b.tooltip)).toEqual(['macOS', 'SteamOS', 'amiga']);
		expect(platformBadges(undefined)).toEqual([]);
	});

	it('builds the client links from a digits-only app id', () => {
		expect(steamLinks('400')).toEqual({ play: 'steam://launch/400', store: 'steam://store/400' });
		expect(steamLinks(620)).toEqual({ play: 'steam://launch/620', store: 'steam://store/620' });
		expect(steamLinks('400/../../x')).toBeNull();
		expect(steamLinks('')).toBeNull();
	});

	it('writes sizes with one decimal', () => {
		expect([steamSize(0), steamSize(1536), steamSize(12 * 1024 * 1024)]).toEqual(['0 B', '1.5 KB', '12.0 MB']);
	});
});
