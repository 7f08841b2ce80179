// The documentation manifest: the two page sets, their section trees and every page's facts.

export type DocManifestSetId = 'quorex' | 'quorex-developer';

export interface DocManifestPage {
	/** "" for the home page, the section id for an index page, else "<section id>/<page>". */
	slug: string;
	/** Former slugs. */
	aliases: string[];
	/** Website path: "/<set id>" and, but for the home page, "/<slug>". */
	href: string;
	title: string;
	description: string;
	hidden: boolean;
	/** "content/<set id>/<slug>.md"; "…/<slug>/index.md" for an index page, "…/index.md" for the home page. */
	filePath: string;
	/** 1-based position within the section; index pages and the home page have none. */
	order?: number;
	icon?: string;
	aiDisclosure: boolean;
	section?: string;
	lastmod?: string;
	status?: 'experimental';
}

export interface DocManifestSection {
	/** The full directory slug, as "get-started/what-is-quorex". */
	id: string;
	title: string;
	/** 1-based among its siblings. */
	order: number;
	pages: DocManifestPage[];
	sections: DocManifestSection[];
	indexPage?: DocManifestPage;
	icon?: string;
}

export interface DocSetManifest {
	id: DocManifestSetId;
	title: string;
	productSite: string;
	schemaVersion: number;
	rootDir: string;
	home: DocManifestPage | null;
	looseTopPages: DocManifestPage[];
	sections: DocManifestSection[];
	pagesBySlug: Record<string, DocManifestPage>;
	/** Former slug → current slug. */
	aliasesBySlug: Record<string, string>;
	/** The home page, then depth-first for each section its index page, its pages, its subsections. */
	flatPageOrder: DocManifestPage[];
}

export type DocManifest = Record<DocManifestSetId, DocSetManifest>;

/** A page as the build hands it over; sections name their pages by slug. */
export interface DocManifestSectionData {
	id: string;
	title: string;
	order: number;
	icon?: string;
	indexPage?: string;
	pages: string[];
	sections: DocManifestSectionData[];
}

export interface DocSetManifestData {
	id: DocManifestSetId;
	title: string;
	productSite: string;
	schemaVersion: number;
	rootDir: string;
	home: string | null;
	looseTopPages: string[];
	sections: DocManifestSectionData[];
	/** Every page, in reading order. */
	pages: DocManifestPage[];
	aliasesBySlug: Record<string, string>;
}

export type DocManifestData = Record<DocManifestSetId, DocSetManifestData>;

export interface LoadedDocPage {
	markdown: string;
}
