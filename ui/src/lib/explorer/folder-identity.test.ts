// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { QrxIcons, SystemIcons } from 'brenmoor-ui';
import { driveIcon } from './navigator/locations';
import { cloudRootListingIcon } from './cloud-root-icon';
import {
	cloudLocationTabBadge,
	colorTokenVar,
	isNavigatorColorToken,
	explorerTabIdentity,
	findEnclosingCloudLocation,
	iconColorStyle,
	resolveFolderDisplayIdentity,
	type FolderDisplayIdentitySources
} from './folder-identity';

const red = { kind: 'theme', token: 'red' } as const;
const blue = { kind: 'theme', token: 'blue' } as const;

const sources: FolderDisplayIdentitySources = {
	drives: [
		{ path: '/', label: 'System (/)', drive_type: 'internal' },
		{ path: '/media/usb', label: 'Stick (/media/usb)', drive_type: 'external' },
		{ path: 'D:\\', label: 'Data (D:)', drive_type: 'internal' }
	],
	cloudLocations: [
		{ path: '/home/u/Dropbox', label: 'Dropbox', provider: 'Dropbox' },
		{ path: '/home/u/Dropbox/Team', label: 'Team share' },
		{ path: '/home/u/OneDrive', label: 'OneDrive', provider: 'OneDrive' }
	],
	favorites: [
		{ kind: 'location', label: 'Home', path: null, systemKey: 'home', icon: 'brenmoor-mono:home' },
		{ kind: 'group', label: 'Grouped', path: '/srv/group' },
		{ kind: 'location', label: '  Work  ', path: '/srv/work/', icon: 'tabler:briefcase', iconColor: blue },
		{ kind: 'location', label: 'Bare', path: '/srv/bare' }
	],
	knownWorkspaces: [
		{ path: '/srv/work', name: 'Project X', icon: 'tabler:rocket', iconColor: red },
		{ path: '/srv/blank', name: '  ', icon: ' ' }
	],
	systemPaths: { home: '/home/u', downloads: '/home/u/Downloads' }
};

describe('explorerTabIdentity', () => {
	it.each([
		['a drive root shows the drive label and kind icon', '/media/usb', 'Stick (/media/usb)', SystemIcons.usb, null],
		['a Windows drive root matches with its trailing separator', 'd:\\', 'Data (D:)', SystemIcons.drive, null],
		['a Workspace Folder wins over a favourite on the same folder', '/srv/work', 'Project X', 'tabler:rocket', red],
		['a favourite for a system folder names it', '/home/u/', 'Home', 'brenmoor-mono:home', null],
		['a system folder that is no favourite gets its own name and icon', '/home/u/Downloads', 'Downloads', SystemIcons.downloads, null],
		['a favourite without icon keeps the folder icon', '/srv/bare', 'Bare', QrxIcons.folder, null],
		['a cloud root shows the provider icon', '/home/u/OneDrive', 'OneDrive', SystemIcons.oneDrive, null],
		['a plain folder falls back to the pane name', '/srv/work/sub', 'pane name', QrxIcons.folder, null],
		['a hidden folder gets the hidden-folder icon', '/home/u/.config', 'pane name', SystemIcons.folderHidden, null],
		['a group favourite is not a location', '/srv/group', 'pane name', QrxIcons.folder, null]
	])('%s', (_name, path, label, icon, iconColor) => {
		expect(explorerTabIdentity(path, sources, 'pane name')).toEqual({ label, icon, iconColor });
	});

	it('a blank Workspace name and icon fall back to the last component and the folder icon', () => {
		expect(explorerTabIdentity('/srv/blank', sources, 'ignored')).toEqual({
			label: 'blank',
			icon: QrxIcons.folder,
			iconColor: null
		});
	});
});

describe('resolveFolderDisplayIdentity', () => {
	it('a blank Workspace icon lets the favourite supply icon and colour, the label stays the Workspace name', () => {
		const withBlankIcon = { ...sources, knownWorkspaces: [{ path: '/srv/work', name: 'Project X', icon: '' }] };
		expect(resolveFolderDisplayIdentity('/srv/work', withBlankIcon)).toEqual({
			label: 'Project X',
			icon: 'tabler:briefcase',
			iconColor: blue
		});
	});

	it('the live schema of an open Workspace Folder wins over the known entry', () => {
		const live = { ...sources, activeWorkspace: { path: '/srv/work', name: 'Renamed', icon: 'tabler:star' } };
		expect(resolveFolderDisplayIdentity('/srv/work', live)).toMatchObject({ label: 'Renamed', icon: 'tabler:star' });
	});

	it('a drive gives its identity only for roots', () => {
		expect(resolveFolderDisplayIdentity('D:\\', sources, { isRoot: true }).label).toBe('Data (D:)');
		expect(resolveFolderDisplayIdentity('D:\\', sources)).toEqual({ label: 'D:', icon: QrxIcons.folder, iconColor: null });
	});

	it.each(['network', 'disk_image', 'external', 'tape'])('a %s drive root shows the icon its navigator row shows', (kind) => {
		const drives = [{ path: '/mnt/x', label: 'X', drive_type: kind }];
		expect(resolveFolderDisplayIdentity('/mnt/x', { drives }, { isRoot: true }).icon).toBe(driveIcon(kind));
	});

	it('an empty path list gives the whole path as label', () => {
		expect(resolveFolderDisplayIdentity('/', {}).label).toBe('/');
	});
});

describe('cloud badge', () => {
	it('takes the innermost of nested cloud locations', () => {
		expect(findEnclosingCloudLocation('/home/u/Dropbox/Team/plans', sources.cloudLocations)?.label).toBe('Team share');
		expect(cloudLocationTabBadge('/home/u/Dropbox/Team/plans', QrxIcons.folder, sources.cloudLocations)).toEqual({
			icon: SystemIcons.cloud,
			label: 'Team share'
		});
	});

	it('is shown inside a location, left out outside and when the tab already shows the provider icon', () => {
		expect(cloudLocationTabBadge('/home/u/OneDrive/a', QrxIcons.folder, sources.cloudLocations)).toEqual({
			icon: SystemIcons.oneDrive,
			label: 'OneDrive'
		});
		expect(cloudLocationTabBadge('/home/u/OneDrive', SystemIcons.oneDrive, sources.cloudLocations)).toBeNull();
		expect(cloudLocationTabBadge('/home/u/OneDriveOld', QrxIcons.folder, sources.cloudLocations)).toBeNull();
		expect(cloudLocationTabBadge('', QrxIcons.folder, sources.cloudLocations)).toBeNull();
	});
});

it.each([
	['a cloud root folder', { path: '/home/u/OneDrive/', is_dir: true }, SystemIcons.oneDrive],
	['a cloud root of an unknown provider', { path: '/home/u/Dropbox/Team', is_dir: true }, SystemIcons.cloud],
	['a folder inside a cloud location', { path: '/home/u/OneDrive/a', is_dir: true }, undefined],
	['a file named like a cloud root', { path: '/home/u/OneDrive', is_dir: false }, undefined]
])('cloudRootListingIcon: %s', (_, entry, icon) => {
	expect(cloudRootListingIcon(entry, sources.cloudLocations)).toBe(icon);
});

it('colour tokens: the option palette, currentColor as the primary text', () => {
	expect(['red', 'gray', 'teal', 'currentColor', 7].map(isNavigatorColorToken)).toEqual([true, true, false, false, false]);
	expect([colorTokenVar('blue'), colorTokenVar('currentColor')]).toEqual(['var(--option-blue)', 'var(--text-primary)']);
});

it('iconColorStyle sets the colour or nothing', () => {
	expect(iconColorStyle(red)).toBe('color: var(--option-red);');
	expect(iconColorStyle(null)).toBe('');
});
