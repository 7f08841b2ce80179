// Navigation chrome at 10,000: the crumbs of a deep folder resolved against 10,000 favourites and
// 10,000 known Workspace Folders. Further parts (Navigator rows, favourites) add their own describe.
import { bench, describe } from 'vitest';
import { buildPathBreadcrumbItems, visibleBreadcrumbs, breadcrumbCloudChip } from '../src/lib/explorer/pathbar/breadcrumb-items';
import type { FolderDisplayIdentitySources } from '../src/lib/explorer/folder-identity';

const N = 10_000;
const DEPTH = 24;
const deep = '/' + Array.from({ length: DEPTH }, (_, i) => `level-${i}`).join('/');
const sources: FolderDisplayIdentitySources = {
	favorites: Array.from({ length: N }, (_, i) => ({ kind: 'location', label: `Favourite ${i}`, path: `/srv/fav/${i}`, icon: 'tabler:star' })),
	knownWorkspaces: Array.from({ length: N }, (_, i) => ({ path: `/srv/ws/${i}`, name: `Workspace ${i}` })),
	drives: [{ path: '/', label: 'System', drive_type: 'internal' }],
	cloudLocations: [{ path: '/level-0/level-1', label: 'Cloud', provider: 'Dropbox' }],
	systemPaths: { home: '/home/u' }
};

describe(`crumbs of a ${DEPTH}-level folder with ${N.toLocaleString('en')} favourites and Workspace Folders`, () => {
	bench('build and resolve the crumbs', () => {
		buildPathBreadcrumbItems(deep, sources);
	}, { iterations: 20 });
	bench('crumbs shown at 250 px, the cloud chip', () => {
		const items = buildPathBreadcrumbItems(deep, sources);
		const { shown } = visibleBreadcrumbs(items, 250);
		breadcrumbCloudChip(deep, shown.flatMap((c) => (c ? [c.path] : [])), sources);
	}, { iterations: 20 });
});
