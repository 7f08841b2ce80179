// The rows of the Help tab's topic sidebar: the home page, loose pages, then the sections depth-first.
import { resolveDocSidebarIcon } from '$lib/help/help-doc-links';
import type { DocPage, DocSection, HelpDocSet } from '$lib/help/types';

/** Indentation steps; deeper rows use the last. */
export const HELP_SIDEBAR_INDENT_STEPS = 4;

interface RowBase {
	key: string;
	title: string;
	icon?: string;
	/** 0 to 3. */
	indent: number;
	active: boolean;
}

export interface HelpSidebarPageRow extends RowBase {
	kind: 'page';
	slug: string;
}

export interface HelpSidebarSectionRow extends RowBase {
	kind: 'section';
	sectionId: string;
	/** The index page's slug; none disables the label. */
	slug?: string;
	ancestor: boolean;
	expanded: boolean;
}

export type HelpSidebarRow = HelpSidebarPageRow | HelpSidebarSectionRow;

const indentFor = (depth: number) => Math.min(depth, HELP_SIDEBAR_INDENT_STEPS - 1);

/**
 * `toggles` holds the user's last expand or collapse of each section; a section without one is
 * expanded when it holds the current page below its own index page.
 */
export function buildHelpSidebarRows(set: HelpDocSet, current: DocPage | undefined, toggles: ReadonlyMap<string, boolean> = new Map()): HelpSidebarRow[] {
	const slug = current?.slug ?? '';
	const rows: HelpSidebarRow[] = [];
	const page = (p: DocPage, depth: number, sectionIcon?: string) =>
		rows.push({ kind: 'page', key: `page:${p.slug}`, slug: p.slug, title: p.title, icon: resolveDocSidebarIcon(p.icon, sectionIcon), indent: indentFor(depth), active: p === current });
	if (set.home) rows.push({ kind: 'page', key: 'home', slug: set.home.slug, title: set.home.title, icon: set.home.icon, indent: 0, active: slug === '' });
	for (const p of set.looseTopPages) if (!p.hidden) page(p, 0);
	const section = (s: DocSection, depth: number) => {
		const active = s.indexPage !== undefined && s.indexPage === current;
		const ancestor = !active && (slug === s.id || slug.startsWith(`${s.id}/`));
		const expanded = toggles.get(s.id) ?? ancestor;
		rows.push({
			kind: 'section',
			key: `section:${s.id}`,
			sectionId: s.id,
			slug: s.indexPage?.slug,
			title: s.title,
			icon: s.icon,
			indent: indentFor(depth),
			active,
			ancestor,
			expanded
		});
		if (!expanded) return;
		for (const p of s.pages) if (!p.hidden) page(p, depth + 1, s.icon);
		for (const sub of s.sections) section(sub, depth + 1);
	};
	for (const s of set.sections) section(s, 0);
	return rows;
}
