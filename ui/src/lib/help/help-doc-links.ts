// How links between documentation pages resolve to page slugs.
import { posixDirname, posixJoin } from './posix-path.logic';

/** The home page's slug. */
export const HOME_SLUG = '';
const DOC_ROOTS = ['documentation/user/', 'documentation/developer/'];

const isAbsoluteLink = (href: string) => /^(https?|mailto|tel):/i.test(href);
const isFragmentLink = (href: string) => href.startsWith('#');
const passesThrough = (href: string) => href === '' || isFragmentLink(href) || isAbsoluteLink(href);

function splitHash(href: string): [string, string] {
	const cut = href.indexOf('#');
	return cut < 0 ? [href, ''] : [href.slice(0, cut), href.slice(cut)];
}

/** A page link as the Help tab's router takes it: no ".md", an "index" page as its folder. */
export function transformDocHref(url: string): string {
	if (passesThrough(url)) return url;
	const [raw, hash] = splitHash(url);
	if (raw === '') return url;
	let path = raw.replace(/\.md$/i, '');
	const segments = path.split('/');
	if (segments.at(-1) === 'index') {
		const folder = segments.slice(0, -1).join('/');
		if (folder === '' || folder === '.') return hash || '.';
		path = folder;
	}
	if (path === '' || path === './') return hash || '.';
	if (hash) return path + hash;
	return path.replace(/^\.\//, '');
}

export function hrefToDocSlug(href: string): string | undefined {
	if (passesThrough(href)) return undefined;
	const path = splitHash(href)[0].replace(/^\.\//, '');
	return path === '' || path === '.' ? HOME_SLUG : path;
}

export function resolveDocLinkSlugFromPage(href: string, pageFilePath: string): string | undefined {
	if (passesThrough(href)) return undefined;
	const raw = splitHash(href)[0];
	if (raw === '' || raw === '.' || raw === './') return HOME_SLUG;
	let resolved = posixJoin(posixDirname(pageFilePath), raw);
	if (!/\.md$/i.test(resolved)) resolved += '.md';
	const root = DOC_ROOTS.find((r) => resolved.startsWith(r));
	if (!root) return undefined;
	const slug = resolved.slice(root.length).replace(/\.md$/i, '');
	if (slug === 'index') return HOME_SLUG;
	if (slug.endsWith('/index')) return slug.slice(0, -'/index'.length);
	return slug;
}

export function resolveDocSidebarIcon(pageIcon?: string, sectionIcon?: string): string | undefined {
	return pageIcon || sectionIcon || undefined;
}
