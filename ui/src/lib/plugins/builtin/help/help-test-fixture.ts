// A small user set in the manifest's form: six top sections, a subsection and a former slug.
import type { ManifestDocPage, ManifestDocSection, ManifestDocSet } from './help-docs.logic';

const page = (slug: string, title: string, extra: Partial<ManifestDocPage> = {}): ManifestDocPage => ({
	slug,
	title,
	aliases: [],
	hidden: false,
	aiDisclosure: true,
	filePath: `content/quorex/${slug === '' ? 'index' : slug}.md`,
	...extra
});
const indexPage = (id: string, title: string) => page(id, title, { filePath: `content/quorex/${id}/index.md` });

function section(id: string, title: string, pages: [string, string, Partial<ManifestDocPage>?][] = [], sections: ManifestDocSection[] = []): ManifestDocSection {
	return {
		id,
		title,
		icon: `icon:${id}`,
		indexPage: indexPage(id, title),
		pages: pages.map(([slug, t, extra], i) => page(`${id}/${slug}`, t, { order: i + 1, ...extra })),
		sections
	};
}

export function userSetFixture(): ManifestDocSet {
	const sections = [
		section('get-started', 'Get started', [['install-quorex', 'Install Quorex', { icon: 'icon:install' }]], [section('get-started/what-is-quorex', 'What is Quorex?', [['the-window', 'The window']])]),
		section('browse-and-manage-files', 'Browse and manage files', [], [
			section('browse-and-manage-files/choose-and-configure-file-views', 'Choose and configure file views', [
				['use-grid-view', 'Use Grid view'],
				['use-masonry-view', 'Use Masonry view', { aliases: ['basic-use/masonry'] }],
				['draft-page', 'Draft page', { hidden: true }]
			])
		]),
		section('view-and-edit-files', 'View and edit files'),
		section('organize-files-with-quorex', 'Organize files with Quorex'),
		section('arrange-and-customize-quorex', 'Arrange and customize Quorex'),
		section('reference', 'Reference', [['keyboard-shortcuts', 'Keyboard shortcuts']])
	];
	const home = page('', 'Quorex Help', { icon: 'icon:home' });
	const flat: ManifestDocPage[] = [home];
	const walk = (s: ManifestDocSection) => {
		if (s.indexPage) flat.push(s.indexPage);
		flat.push(...s.pages);
		s.sections.forEach(walk);
	};
	sections.forEach(walk);
	// A copy of each page, as a manifest read from JSON holds.
	const copy = <T>(v: T): T => JSON.parse(JSON.stringify(v));
	return {
		id: 'quorex',
		title: 'Quorex documentation',
		schemaVersion: 2,
		home: copy(home),
		looseTopPages: [],
		sections: copy(sections),
		pagesBySlug: Object.fromEntries(flat.map((p) => [p.slug, copy(p)])),
		aliasesBySlug: Object.fromEntries(flat.flatMap((p) => (p.aliases ?? []).map((a) => [a, p.slug]))),
		flatPageOrder: copy(flat)
	};
}
