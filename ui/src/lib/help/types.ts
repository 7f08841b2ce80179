// Help spots and the documentation pages the Help tab reads.
import type { PopoverPlacement } from 'brenmoor-ui';

export interface HelpSpotContent {
	label: string;
	shortDescription: string;
	/** Markdown. */
	extendedDescription: string;
	docSlug?: string;
	popoverPlacement?: PopoverPlacement;
}

export interface HelpSpotRecord {
	id: string;
	/** The interface module that hosts the spot; for authors. */
	hostFile: string;
	content: HelpSpotContent;
	tourTargetId?: string;
}

export interface HelpSpotRegistration {
	element: Element;
	content: HelpSpotContent;
}

export interface HelpPopoverState {
	kind: 'compact' | 'expanded';
	spot: HelpSpotRegistration;
}

export type HelpDocSetId = 'user' | 'developer';

export const USER_DOC_SET_ID: HelpDocSetId = 'user';
export const DEVELOPER_DOC_SET_ID: HelpDocSetId = 'developer';

export interface DocPage {
	slug: string;
	aliases: string[];
	title: string;
	description?: string;
	order?: number;
	hidden: boolean;
	filePath: string;
	section?: string;
	lastmod?: string;
	status?: 'experimental';
	aiDisclosure: boolean;
	icon?: string;
}

export interface DocSection {
	id: string;
	title: string;
	order?: number;
	pages: DocPage[];
	sections: DocSection[];
	indexPage?: DocPage;
	icon?: string;
}

export interface HelpDocSet {
	id: HelpDocSetId;
	title: string;
	schemaVersion?: number;
	home: DocPage | null;
	looseTopPages: DocPage[];
	sections: DocSection[];
	pagesBySlug: Map<string, DocPage>;
	aliasesBySlug: Map<string, string>;
	flatPageOrder: DocPage[];
}
