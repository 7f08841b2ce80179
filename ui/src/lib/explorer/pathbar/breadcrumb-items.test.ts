// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { QrxIcons, SystemIcons } from 'brenmoor-ui';
import { breadcrumbCloudChip, buildPathBreadcrumbItems, requestCounter, splitPathCrumbs, visibleBreadcrumbs } from './breadcrumb-items';

describe('splitPathCrumbs', () => {
	it.each<[string, [string, string][]]>([
		['/', [['/', '/']]],
		['/home/u/docs/', [['/', '/'], ['home', '/home'], ['u', '/home/u'], ['docs', '/home/u/docs']]],
		['C:', [['C:', 'C:/']]],
		['C:\\', [['C:', 'C:\\']]],
		['C:\\Users\\me', [['C:', 'C:\\'], ['Users', 'C:\\Users'], ['me', 'C:\\Users\\me']]],
		['\\\\nas\\media\\photos\\2024', [['\\\\nas\\media', '\\\\nas\\media\\'], ['photos', '\\\\nas\\media\\photos'], ['2024', '\\\\nas\\media\\photos\\2024']]],
		['\\\\nas\\media', [['\\\\nas\\media', '\\\\nas\\media\\']]],
		['relative/dir', [['relative', 'relative'], ['dir', 'relative/dir']]],
		['', []]
	])('%j', (path, crumbs) => {
		expect(splitPathCrumbs(path).map((c) => [c.text, c.path])).toEqual(crumbs);
	});
});

describe('visible crumbs', () => {
	const drive = { path: 'C:\\', label: 'Local Disk (C:)', drive_type: 'internal' };
	const items = buildPathBreadcrumbItems('C:\\Users\\me\\Documents\\Projects', { drives: [drive] });

	it('a 250 px breadcrumb shows the drive, "…" and the current folder; the ellipsis lists the rest nearest first', () => {
		const { shown, hidden } = visibleBreadcrumbs(items, 250);
		expect(shown.map((c) => c?.label ?? '…')).toEqual(['Local Disk (C:)', '…', 'Projects']);
		expect(shown[0]?.icon).toBe(SystemIcons.drive);
		expect(hidden.map((c) => c.label)).toEqual(['Documents', 'me', 'Users']);
	});

	it('from 300 px on the last two show', () => {
		const { shown, hidden } = visibleBreadcrumbs(items, 300);
		expect(shown.map((c) => c?.label ?? '…')).toEqual(['Local Disk (C:)', '…', 'Documents', 'Projects']);
		expect(hidden.map((c) => c.label)).toEqual(['me', 'Users']);
	});

	it('three crumbs or fewer all show', () => {
		const three = buildPathBreadcrumbItems('/srv/data', {});
		expect(visibleBreadcrumbs(three, 10).shown).toHaveLength(3);
		expect(visibleBreadcrumbs(three, 10).hidden).toEqual([]);
	});

	it('only the first crumb takes a drive identity', () => {
		const crumbs = buildPathBreadcrumbItems('/media/usb/media/usb', { drives: [{ path: '/media/usb', label: 'Stick', drive_type: 'external' }, { path: '/', label: 'System' }] });
		expect(crumbs.map((c) => [c.label, c.icon])).toEqual([
			['System', SystemIcons.drive],
			['media', QrxIcons.folder],
			['usb', QrxIcons.folder],
			['media', QrxIcons.folder],
			['usb', QrxIcons.folder]
		]);
	});

	it('a favourite names its crumb', () => {
		const crumbs = buildPathBreadcrumbItems('/srv/work/a', { favorites: [{ kind: 'location', label: 'Work', path: '/srv/work', icon: 'tabler:briefcase' }] });
		expect(crumbs[2]).toMatchObject({ label: 'Work', icon: 'tabler:briefcase', path: '/srv/work' });
	});
});

describe('cloud chip', () => {
	const sources = { cloudLocations: [{ path: '/home/u/OneDrive', label: 'OneDrive', provider: 'OneDrive' }] };

	it('leads to the cloud root when it is not among the shown crumbs', () => {
		const path = '/home/u/OneDrive/a/b/c';
		const shown = visibleBreadcrumbs(buildPathBreadcrumbItems(path, sources), 250).shown.flatMap((c) => (c ? [c.path] : []));
		expect(breadcrumbCloudChip(path, shown, sources)).toEqual({ icon: SystemIcons.oneDrive, label: 'OneDrive', path: '/home/u/OneDrive' });
	});

	it('is left out when the root is shown, and outside cloud locations', () => {
		expect(breadcrumbCloudChip('/home/u/OneDrive/a', ['/', '/home/u/OneDrive/', '/home/u/OneDrive/a'], sources)).toBeUndefined();
		expect(breadcrumbCloudChip('/home/u/Other', ['/'], sources)).toBeUndefined();
	});
});

describe('requestCounter', () => {
	it.each([
		['a fresh bar', 0, [0, 1, 1, 2], [false, true, false, true]],
		['a bar mounted after Ctrl+G once', 1, [1, 1, 2], [false, false, true]],
		['a bar mounted after three requests', 3, [3, 4], [false, true]]
	])('%s opens the editor only for requests made after it mounted', (_case, atMount, counts, expected) => {
		const isNew = requestCounter(atMount);
		expect(counts.map((c) => isNew(c))).toEqual(expected);
	});
});
