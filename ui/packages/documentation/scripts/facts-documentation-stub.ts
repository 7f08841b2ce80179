// Stands in for the documentation package while the program's registries are read for the
// documentation itself: a manifest of two sets holding only their home pages.
import type { DocManifest, DocManifestPage, DocManifestSetId, DocSetManifest, LoadedDocPage } from '../src/types';

function set(id: DocManifestSetId, title: string): DocSetManifest {
	const home: DocManifestPage = { slug: '', aliases: [], href: `/${id}`, title, description: '', hidden: false, filePath: `content/${id}/index.md`, aiDisclosure: true };
	return {
		id,
		title,
		productSite: 'quorex',
		schemaVersion: 2,
		rootDir: `/content/${id}`,
		home,
		looseTopPages: [],
		sections: [],
		pagesBySlug: { '': home },
		aliasesBySlug: {},
		flatPageOrder: [home]
	};
}

export const manifest: DocManifest = { quorex: set('quorex', 'Quorex Help'), 'quorex-developer': set('quorex-developer', 'Quorex plugin documentation') };

export async function loadPage(setId: string, slug: string): Promise<LoadedDocPage> {
	throw new Error(`Unknown documentation page: ${setId}:${slug}`);
}

export const assetUrls: Readonly<Record<string, string>> = Object.freeze({});

export type * from '../src/types';
