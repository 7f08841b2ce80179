// The documentation sets as the Help tab reads them: adapted once from the package's manifest,
// then slugs, former slugs and file paths resolved to their pages.
import { DEVELOPER_DOC_SET_ID, USER_DOC_SET_ID, type DocPage, type DocSection, type HelpDocSet, type HelpDocSetId } from '$lib/help/types';

/** A page as the manifest gives it. */
export interface ManifestDocPage {
	slug: string;
	aliases?: string[];
	title: string;
	description?: string;
	hidden?: boolean;
	filePath: string;
	order?: number;
	icon?: string;
	aiDisclosure?: boolean;
	section?: string;
	lastmod?: string;
	status?: 'experimental';
}

export interface ManifestDocSection {
	id: string;
	title: string;
	order?: number;
	pages: ManifestDocPage[];
	sections: ManifestDocSection[];
	indexPage?: ManifestDocPage;
	icon?: string;
}

/** One documentation set of the manifest. */
export interface ManifestDocSet {
	id: string;
	title: string;
	schemaVersion?: number;
	home: ManifestDocPage | null;
	looseTopPages: ManifestDocPage[];
	sections: ManifestDocSection[];
	pagesBySlug: Record<string, ManifestDocPage>;
	aliasesBySlug: Record<string, string>;
	flatPageOrder: ManifestDocPage[];
}

const FILE_ROOTS: Record<HelpDocSetId, [string, string]> = {
	user: ['content/quorex/', 'documentation/user/'],
	developer: ['content/quorex-developer/', 'documentation/developer/']
};

function adaptFilePath(filePath: string, id: HelpDocSetId): string {
	const [from, to] = FILE_ROOTS[id];
	return filePath.startsWith(from) ? to + filePath.slice(from.length) : filePath;
}

/** The Help set of a manifest set: every page one adapted object wherever it occurs. */
export function adaptDocSet(source: ManifestDocSet, id: HelpDocSetId): HelpDocSet {
	const pages = new Map<string, DocPage>();
	const adapt = (page: ManifestDocPage): DocPage => {
		const known = pages.get(page.slug);
		if (known) return known;
		const adapted: DocPage = {
			...page,
			aliases: page.aliases ?? [],
			hidden: page.hidden === true,
			filePath: adaptFilePath(page.filePath, id),
			aiDisclosure: page.aiDisclosure === true
		};
		pages.set(page.slug, adapted);
		return adapted;
	};
	const section = (s: ManifestDocSection): DocSection => ({
		id: s.id,
		title: s.title,
		order: s.order,
		icon: s.icon,
		indexPage: s.indexPage ? adapt(s.indexPage) : undefined,
		pages: s.pages.map(adapt),
		sections: s.sections.map(section)
	});
	const pagesBySlug = new Map(Object.entries(source.pagesBySlug).map(([slug, page]) => [slug, adapt(page)]));
	return {
		id,
		title: source.title,
		schemaVersion: source.schemaVersion,
		home: source.home ? adapt(source.home) : null,
		looseTopPages: source.looseTopPages.map(adapt),
		sections: source.sections.map(section),
		pagesBySlug,
		aliasesBySlug: new Map(Object.entries(source.aliasesBySlug)),
		flatPageOrder: source.flatPageOrder.map(adapt)
	};
}

/** The page a slug names in a set: its own, a former slug's, a section's index; "" is the home page. */
export function resolveDocPage(slug: string, set: HelpDocSet): DocPage | undefined {
	if (slug === '') return set.home ?? set.pagesBySlug.get('');
	const own = set.pagesBySlug.get(slug);
	if (own) return own;
	const current = set.aliasesBySlug.get(slug);
	if (current !== undefined) {
		const page = set.pagesBySlug.get(current);
		if (page) return page;
	}
	return set.pagesBySlug.get(`${slug}/index`);
}

/** The page with an adapted file path, in the given set or else first the user set, then the developer set. */
export function resolveDocPageByFilePath(path: string, sets: Partial<Record<HelpDocSetId, HelpDocSet>>, setId?: HelpDocSetId): DocPage | undefined {
	const wanted = path.replace(/\\/g, '/');
	const order: HelpDocSetId[] = setId ? [setId] : [USER_DOC_SET_ID, DEVELOPER_DOC_SET_ID];
	for (const id of order) {
		const set = sets[id];
		if (!set) continue;
		for (const page of set.pagesBySlug.values()) if (page.filePath === wanted) return page;
	}
	return undefined;
}

/** The sections from the top down to the first one, depth-first, whose index page or pages hold the page. */
export function findSectionPathForPage(set: HelpDocSet, page: DocPage): DocSection[] {
	const walk = (sections: DocSection[], trail: DocSection[]): DocSection[] | null => {
		for (const section of sections) {
			const path = [...trail, section];
			if (section.indexPage === page || section.pages.includes(page)) return path;
			const deeper = walk(section.sections, path);
			if (deeper) return deeper;
		}
		return null;
	};
	return walk(set.sections, []) ?? [];
}

export function findSectionForPage(set: HelpDocSet, page: DocPage): DocSection | undefined {
	return findSectionPathForPage(set, page).at(-1);
}

export function titleForHelpSlug(slug: string, set: HelpDocSet): string {
	return resolveDocPage(slug, set)?.title ?? 'Help';
}
