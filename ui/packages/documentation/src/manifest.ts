// Builds the manifest's records from the build's data: one page object wherever a page occurs.
import type { DocManifest, DocManifestData, DocManifestPage, DocManifestSection, DocManifestSectionData, DocSetManifest, DocSetManifestData } from './types';

function hydrateSet(data: DocSetManifestData): DocSetManifest {
	const pagesBySlug: Record<string, DocManifestPage> = {};
	for (const page of data.pages) pagesBySlug[page.slug] = page;
	const page = (slug: string) => {
		const found = pagesBySlug[slug];
		if (!found) throw new Error(`Documentation manifest names a missing page: ${data.id}:${slug}`);
		return found;
	};
	const section = (s: DocManifestSectionData): DocManifestSection => ({
		id: s.id,
		title: s.title,
		order: s.order,
		pages: s.pages.map(page),
		sections: s.sections.map(section),
		...(s.indexPage !== undefined ? { indexPage: page(s.indexPage) } : {}),
		...(s.icon !== undefined ? { icon: s.icon } : {})
	});
	return {
		id: data.id,
		title: data.title,
		productSite: data.productSite,
		schemaVersion: data.schemaVersion,
		rootDir: data.rootDir,
		home: data.home === null ? null : page(data.home),
		looseTopPages: data.looseTopPages.map(page),
		sections: data.sections.map(section),
		pagesBySlug,
		aliasesBySlug: { ...data.aliasesBySlug },
		flatPageOrder: data.pages.slice()
	};
}

export function hydrateManifest(data: DocManifestData): DocManifest {
	return { quorex: hydrateSet(data.quorex), 'quorex-developer': hydrateSet(data['quorex-developer']) };
}
