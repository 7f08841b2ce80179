// Where the shown page sits: Help, the set, its sections from the top, the page itself.
import type { DocPage, HelpDocSet, HelpDocSetId } from '$lib/help/types';
import { findSectionPathForPage } from './help-docs.logic';
import { HELP_HOME_CRUMB, HELP_SET_LABELS } from './help.constants';

export interface HelpBreadcrumb {
	label: string;
	/** The slug the crumb leads to; the page's own crumb has none. */
	slug?: string;
}

export function buildHelpBreadcrumbs(set: HelpDocSet, setId: HelpDocSetId, page: DocPage): HelpBreadcrumb[] {
	const home = set.home?.slug ?? '';
	const crumbs: HelpBreadcrumb[] = [
		{ label: HELP_HOME_CRUMB, slug: home },
		{ label: HELP_SET_LABELS[setId].title, slug: home }
	];
	if (page === set.home) return crumbs;
	for (const section of findSectionPathForPage(set, page)) {
		if (section.indexPage === page) break;
		crumbs.push({ label: section.title, slug: section.indexPage?.slug ?? section.id });
	}
	crumbs.push({ label: page.title });
	return crumbs;
}
