// The crumbs of a folder path, which of them show at a width, and the cloud chip before them.
import { normalizeForCompare } from 'brenmoor-ui';
import {
	cloudProviderIcon,
	findEnclosingCloudLocation,
	folderIdentityResolver,
	type FolderDisplayIdentity,
	type FolderDisplayIdentitySources
} from '../folder-identity';

export interface PathCrumb {
	/** The raw text of the component (the root text for the first crumb). */
	text: string;
	path: string;
}

export interface BreadcrumbItem extends PathCrumb, FolderDisplayIdentity {}

export const BREADCRUMB_WIDE_PX = 300;

const DRIVE_ONLY = /^[A-Za-z]:$/;
const DRIVE = /^[A-Za-z]:/;

/** Splits a path into crumbs: the root first, then one per component. */
export function splitPathCrumbs(path: string): PathCrumb[] {
	if (!path) return [];
	const sep = path.includes('\\') ? '\\' : '/';
	let p = path;
	if (p.length > 1 && p.endsWith(sep)) p = p.slice(0, -1);
	if (p === '/' || p === '') return [{ text: '/', path: '/' }];
	if (DRIVE_ONLY.test(p)) return [{ text: p, path: p + sep }];

	let root = '';
	let rest = p;
	if (sep === '\\' && p.startsWith('\\\\')) {
		const parts = p.slice(2).split('\\');
		if (parts.length >= 2 && parts[0] && parts[1]) {
			root = `\\\\${parts[0]}\\${parts[1]}`;
			rest = parts.slice(2).join('\\');
		}
	} else if (DRIVE.test(p)) {
		root = p.slice(0, 2);
		rest = p.slice(2);
	} else if (sep === '/' && p.startsWith('/')) {
		root = '/';
		rest = p.slice(1);
	}
	const components = rest.split(sep).filter((c) => c !== '');
	const crumbs: PathCrumb[] = [];
	let base = '';
	if (root) {
		base = root === '/' ? '/' : root + sep;
		crumbs.push({ text: root, path: base });
	}
	for (const component of components) {
		base = base === '' ? component : base.endsWith(sep) ? base + component : base + sep + component;
		crumbs.push({ text: component, path: base });
	}
	return crumbs;
}

/** The crumbs with their folder identity; only the first may take a drive's. */
export function buildPathBreadcrumbItems(path: string, sources: FolderDisplayIdentitySources): BreadcrumbItem[] {
	const resolve = folderIdentityResolver(sources);
	return splitPathCrumbs(path).map((crumb, index) => ({
		...crumb,
		...resolve(crumb.path, { fallbackLabel: crumb.text, isRoot: index === 0 })
	}));
}

export interface VisibleCrumbs<T> {
	/** The crumbs shown, with `null` where the ellipsis stands. */
	shown: (T | null)[];
	/** The crumbs behind the ellipsis, nearest to the current folder first. */
	hidden: T[];
}

/** All crumbs up to three; else the first, the ellipsis and the last one (two from 300 px on). */
export function visibleBreadcrumbs<T>(items: readonly T[], width: number): VisibleCrumbs<T> {
	if (items.length <= 3) return { shown: [...items], hidden: [] };
	const tail = width >= BREADCRUMB_WIDE_PX ? 2 : 1;
	const hidden = items.slice(1, items.length - tail).reverse();
	return { shown: [items[0], null, ...items.slice(items.length - tail)], hidden };
}

export interface CloudChip {
	icon: string;
	label: string;
	path: string;
}

/** The chip leading to the cloud root, when the current folder lies in one whose root is not shown. */
export function breadcrumbCloudChip(
	path: string,
	shownPaths: readonly string[],
	sources: FolderDisplayIdentitySources
): CloudChip | undefined {
	const location = findEnclosingCloudLocation(path, sources.cloudLocations);
	if (!location) return undefined;
	const root = normalizeForCompare(location.path);
	if (shownPaths.some((p) => normalizeForCompare(p) === root)) return undefined;
	return { icon: cloudProviderIcon(location), label: location.label, path: location.path };
}

/**
 * Answers whether a new value of a growing request count asks for something now. The count the
 * component finds when it mounts was answered before (a remount of the bar must not act on it).
 */
export function requestCounter(atMount: number): (count: number) => boolean {
	let seen = atMount;
	return (count) => {
		if (count === seen) return false;
		seen = count;
		return count > 0;
	};
}
