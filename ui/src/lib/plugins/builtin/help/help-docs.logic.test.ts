// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { HelpDocSet } from '$lib/help/types';
import { adaptDocSet, findSectionForPage, findSectionPathForPage, resolveDocPage, resolveDocPageByFilePath, titleForHelpSlug } from './help-docs.logic';
import { buildHelpSidebarRows, type HelpSidebarRow } from './help-sidebar.logic';
import { buildHelpBreadcrumbs } from './help-breadcrumbs.logic';
import { helpLinkAction } from './help-article.logic';
import { userSetFixture } from './help-test-fixture';

const set: HelpDocSet = adaptDocSet(userSetFixture(), 'user');
const at = (slug: string) => set.pagesBySlug.get(slug)!;

describe('the adapted documentation set', () => {
	it('shares one page object wherever a page occurs, with its file path under documentation/user', () => {
		const masonry = at('browse-and-manage-files/choose-and-configure-file-views/use-masonry-view');
		const views = set.sections[1].sections[0];
		expect(views.pages).toContain(masonry);
		expect(set.flatPageOrder).toContain(masonry);
		expect(views.indexPage).toBe(at('browse-and-manage-files/choose-and-configure-file-views'));
		expect(set.home).toBe(at(''));
		expect(masonry.filePath).toBe('documentation/user/browse-and-manage-files/choose-and-configure-file-views/use-masonry-view.md');
		expect(at('get-started').filePath).toBe('documentation/user/get-started/index.md');
		const developer = JSON.parse(JSON.stringify(userSetFixture()).replaceAll('content/quorex/', 'content/quorex-developer/').replaceAll('"aiDisclosure":true,', ''));
		expect(adaptDocSet(developer, 'developer').home).toMatchObject({ filePath: 'documentation/developer/index.md', aiDisclosure: false, aliases: [] });
	});

	it.each([
		['a page slug', 'get-started/install-quorex', 'get-started/install-quorex'],
		['a former slug', 'basic-use/masonry', 'browse-and-manage-files/choose-and-configure-file-views/use-masonry-view'],
		['a section index', 'get-started/what-is-quorex', 'get-started/what-is-quorex'],
		['the empty slug', '', ''],
		['an unknown slug', 'no/such-page', undefined]
	])('resolves %s', (_what, slug, found) => {
		expect(resolveDocPage(slug, set)?.slug).toBe(found);
	});

	it('falls back to a slug\'s "/index" page', () => {
		const legacy = adaptDocSet({ ...userSetFixture(), pagesBySlug: { ...userSetFixture().pagesBySlug, 'old/index': { slug: 'old/index', title: 'Old', filePath: 'content/quorex/old/index.md' } } }, 'user');
		expect(resolveDocPage('old', legacy)?.title).toBe('Old');
		expect(titleForHelpSlug('old', legacy)).toBe('Old');
		expect(titleForHelpSlug('gone', legacy)).toBe('Help');
	});

	it('finds pages by file path and their sections', () => {
		const sets = { user: set };
		expect(resolveDocPageByFilePath('documentation\\user\\get-started\\index.md', sets)).toBe(at('get-started'));
		expect(resolveDocPageByFilePath('documentation/user/get-started/index.md', sets, 'developer')).toBeUndefined();
		const page = at('get-started/what-is-quorex/the-window');
		expect(findSectionPathForPage(set, page).map((s) => s.id)).toEqual(['get-started', 'get-started/what-is-quorex']);
		expect(findSectionForPage(set, at('get-started'))?.id).toBe('get-started');
		expect(findSectionPathForPage(set, set.home!)).toEqual([]);
	});
});

const summary = (rows: HelpSidebarRow[]) =>
	rows.map((r) => `${'  '.repeat(r.indent)}${r.title}${r.active ? ' *' : ''}${r.kind === 'section' ? (r.expanded ? ' [-]' : ' [+]') : ''}`);

describe('the sidebar rows', () => {
	it('shows the home page and the six sections collapsed until visited', () => {
		expect(summary(buildHelpSidebarRows(set, set.home!))).toEqual([
			'Quorex Help *',
			'Get started [+]',
			'Browse and manage files [+]',
			'View and edit files [+]',
			'Organize files with Quorex [+]',
			'Arrange and customize Quorex [+]',
			'Reference [+]'
		]);
	});

	it("marks a section's own index page active and leaves it collapsed, its parent expanded", () => {
		const rows = buildHelpSidebarRows(set, at('browse-and-manage-files/choose-and-configure-file-views'));
		expect(summary(rows).slice(2, 5)).toEqual(['Browse and manage files [-]', '  Choose and configure file views * [+]', 'View and edit files [+]']);
		expect(rows.find((r) => r.key === 'section:browse-and-manage-files')).toMatchObject({ ancestor: true, active: false });
	});

	it('opens the path to a page, hides hidden pages, and lets the last toggle win', () => {
		const masonry = at('browse-and-manage-files/choose-and-configure-file-views/use-masonry-view');
		expect(summary(buildHelpSidebarRows(set, masonry)).slice(2, 6)).toEqual([
			'Browse and manage files [-]',
			'  Choose and configure file views [-]',
			'    Use Grid view',
			'    Use Masonry view *'
		]);
		const toggled = buildHelpSidebarRows(set, masonry, new Map([['browse-and-manage-files', false], ['reference', true]]));
		expect(summary(toggled).slice(2)).toEqual([
			'Browse and manage files [+]',
			'View and edit files [+]',
			'Organize files with Quorex [+]',
			'Arrange and customize Quorex [+]',
			'Reference [-]',
			'  Keyboard shortcuts'
		]);
		expect(toggled.find((r) => r.title === 'Keyboard shortcuts')?.icon).toBe('icon:reference');
	});

	it('indents deeper rows at the fourth step', () => {
		const deep = userSetFixture();
		const leaf = { slug: 'a/b/c/d/e', title: 'E', filePath: 'content/quorex/a/b/c/d/e.md' };
		const nest = (id: string, sections: typeof deep.sections, pages = [] as (typeof leaf)[]) => ({ id, title: id, pages, sections });
		deep.sections = [nest('a', [nest('a/b', [nest('a/b/c', [nest('a/b/c/d', [], [leaf])])])])];
		deep.pagesBySlug = { '': deep.home!, 'a/b/c/d/e': leaf };
		const adapted = adaptDocSet(deep, 'user');
		const rows = buildHelpSidebarRows(adapted, adapted.pagesBySlug.get('a/b/c/d/e'));
		expect(rows.map((r) => [r.title, r.indent])).toEqual([['Quorex Help', 0], ['a', 0], ['a/b', 1], ['a/b/c', 2], ['a/b/c/d', 3], ['E', 3]]);
		expect(rows[1]).toMatchObject({ slug: undefined, expanded: true });
	});
});

describe('the breadcrumbs', () => {
	it.each([
		['Use Masonry view', 'browse-and-manage-files/choose-and-configure-file-views/use-masonry-view', ['Quorex Help', 'User Documentation', 'Browse and manage files', 'Choose and configure file views', 'Use Masonry view']],
		['a section index page', 'browse-and-manage-files/choose-and-configure-file-views', ['Quorex Help', 'User Documentation', 'Browse and manage files', 'Choose and configure file views']],
		['the home page', '', ['Quorex Help', 'User Documentation']]
	])('read in order for %s', (_what, slug, labels) => {
		expect(buildHelpBreadcrumbs(set, 'user', at(slug)).map((c) => c.label)).toEqual(labels);
	});

	it('link every crumb but the page itself', () => {
		expect(buildHelpBreadcrumbs(set, 'developer', at('browse-and-manage-files/choose-and-configure-file-views/use-masonry-view'))).toEqual([
			{ label: 'Quorex Help', slug: '' },
			{ label: 'Developer Documentation', slug: '' },
			{ label: 'Browse and manage files', slug: 'browse-and-manage-files' },
			{ label: 'Choose and configure file views', slug: 'browse-and-manage-files/choose-and-configure-file-views' },
			{ label: 'Use Masonry view' }
		]);
	});
});

describe('links in a page', () => {
	const INDEX = 'documentation/user/get-started/index.md';
	it.each([
		['./what-is-quorex/index.md', { kind: 'page', slug: 'get-started/what-is-quorex' }],
		['../reference/index.md#keyboard-shortcuts', { kind: 'page', slug: 'reference', anchor: 'keyboard-shortcuts' }],
		['./install-quorex.md#', { kind: 'page', slug: 'get-started/install-quorex' }],
		['./install-quorex.md', { kind: 'page', slug: 'get-started/install-quorex' }],
		['../index.md', { kind: 'page', slug: '' }],
		['https://example.org/a', { kind: 'external', url: 'https://example.org/a' }],
		['HTTP://example.org/', { kind: 'external', url: 'HTTP://example.org/' }],
		['mailto:team@example.org', { kind: 'external', url: 'mailto:team@example.org' }],
		['tel:+15550100', { kind: 'none' }],
		['../../../etc/passwd.md', { kind: 'none' }],
		['#install', { kind: 'anchor', anchor: 'install' }],
		['#caf%C3%A9', { kind: 'anchor', anchor: 'café' }],
		[null, { kind: 'editor' }]
	])('%s', (href, action) => {
		expect(helpLinkAction(href, INDEX)).toEqual(action);
	});

	it('leads to a page of the set only when the slug resolves', () => {
		const dead = helpLinkAction('./no-such-page.md', INDEX);
		expect(dead).toEqual({ kind: 'page', slug: 'get-started/no-such-page' });
		expect(resolveDocPage((dead as { slug: string }).slug, set)).toBeUndefined();
	});
});
