// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { SystemIcons } from 'brenmoor-ui';
import { cloudIcon, driveIcon, folderPickerLocationRows, readDrives, sortCloudLocations, sortNavigatorDrives } from './locations';

const drive = (path: string, label: string, drive_type = 'internal', network_target?: string) => ({ path, label, drive_type, network_target });

describe('navigator locations', () => {
	it('orders letter drives by letter and other drives by kind, then label', () => {
		const letters = [drive('Z:\\', 'Share', 'network'), drive('c:\\', 'Local Disk (C:)'), drive('E:\\', 'Stick', 'external')];
		expect(sortNavigatorDrives(letters).map((d) => d.path)).toEqual(['c:\\', 'E:\\', 'Z:\\']);
		const mounts = [drive('/media/usb', 'Stick', 'external'), drive('/mnt/nas', 'NAS', 'network'), drive('/', 'System'), drive('/x', 'Odd', 'tape')];
		expect(sortNavigatorDrives(mounts).map((d) => d.label)).toEqual(['System', 'NAS', 'Stick', 'Odd']);
	});

	it('shows a bookmarked network drive by its bookmark and a cloud drive by its cloud row', () => {
		const drives = [
			drive('/', 'System'),
			drive('/mnt/media', 'Media', 'network', ' smb://nas/media '),
			drive('/mnt/other', 'Other', 'network', 'smb://nas/other'),
			drive('/home/ann/Dropbox/', 'Dropbox disk')
		];
		const bookmarks = [
			{ id: 'b1', host: 'nas', share: 'media', label: 'NAS media', canonicalUrl: 'smb://nas/media' },
			{ id: 'b2', host: 'nas', share: 'gone', label: 'Not mounted', canonicalUrl: 'smb://nas/gone' }
		];
		const cloud = [{ path: '/home/ann/Dropbox', label: 'Dropbox', provider: 'Dropbox' }];
		// Bookmarks come after the drives, by their mount path; one that is not mounted is left out.
		const rows = folderPickerLocationRows(drives, bookmarks, cloud);
		expect(rows.map((r) => [r.kind, r.label, r.path])).toEqual([
			['drive', 'System', '/'],
			['drive', 'Other', '/mnt/other'],
			['bookmark', 'NAS media', '/mnt/media'],
			['cloud', 'Dropbox', '/home/ann/Dropbox']
		]);
		expect(rows[2].icon).toBe(SystemIcons.connectToServer);
	});

	it('sorts cloud folders by label without regard to case or accents, then by path', () => {
		const sorted = sortCloudLocations([
			{ path: '/b', label: 'Édition' },
			{ path: '/a', label: 'box' },
			{ path: '/c', label: 'edition' },
			{ path: '/0', label: 'Apple' }
		]);
		expect(sorted.map((c) => c.path)).toEqual(['/0', '/a', '/b', '/c']);
	});

	it.each([
		['network', 'mdi:folder-network-outline'],
		['external', SystemIcons.usb],
		['disk_image', SystemIcons.disc],
		['internal', SystemIcons.drive],
		[undefined, SystemIcons.drive]
	])('a %s drive has icon %s', (kind, icon) => expect(driveIcon(kind)).toBe(icon));

	it('gives known cloud providers their own icon and others the cloud', () => {
		expect(cloudIcon('OneDrive')).toBe(SystemIcons.oneDrive);
		expect(cloudIcon('Nextcloud')).toBe(SystemIcons.cloud);
		expect(cloudIcon(undefined)).toBe(SystemIcons.cloud);
	});

	it('drops drive records without a path', () => {
		expect(readDrives([null, { label: 'x' }, { path: '/', label: '' }]).map((d) => [d.path, d.label])).toEqual([['/', '/']]);
	});
});
