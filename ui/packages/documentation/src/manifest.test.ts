// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { buildManifest } from '../scripts/build-manifest.mjs';
import { slugFromTitle } from '../scripts/slug.mjs';
import { hydrateManifest } from './manifest';
import { assetUrls, loadPage, manifest } from './index';
import { pageKeyFromPath } from './pages';

describe('slugs from titles', () => {
	it.each([
		["View a selected file's Page", 'view-a-selected-files-page'],
		['What is Quorex?', 'what-is-quorex'],
		['Move, copy, and link files', 'move-copy-and-link-files'],
		['Combine filters with AND, OR, and groups', 'combine-filters-with-and-or-and-groups'],
		['  --Odd   spacing!! ', 'odd-spacing']
	])('%s → %s', (title, slug) => expect(slugFromTitle(title)).toBe(slug));
});

// A small tree: two sections, one with a subsection, written pages out of file order, and former slugs.
const root = mkdtempSync(path.join(tmpdir(), 'doc-tree-'));
afterAll(() => rmSync(root, { recursive: true, force: true }));

function page(file: string, fields: Record<string, unknown>) {
	const full = path.join(root, file);
	mkdirSync(path.dirname(full), { recursive: true });
	const lines = Object.entries(fields).map(([key, value]) =>
		Array.isArray(value) ? `${key}:\n${value.map((v) => `  - "${v}"`).join('\n')}` : `${key}: ${JSON.stringify(value)}`
	);
	writeFileSync(full, `---\n${lines.join('\n')}\naiDisclosure: true\n---\n\n# ${fields.title}\n`);
}

function tree(setId: 'quorex' | 'quorex-developer') {
	page(`${setId}/index.md`, { title: 'Home', icon: 'i:home', aliases: ['start'] });
	page(`${setId}/second/index.md`, { title: 'Second', icon: 'i:two', order: 2 });
	page(`${setId}/second/only-page.md`, { title: 'Only page', icon: 'i:two', order: 1 });
	page(`${setId}/first/index.md`, { title: 'First', icon: 'i:one', order: 1 });
	page(`${setId}/first/zeta.md`, { title: 'Zeta', icon: 'i:one', order: 1, aliases: ['old/zeta'] });
	page(`${setId}/first/alpha.md`, { title: 'Alpha', icon: 'i:one', order: 2 });
	page(`${setId}/first/sub-part/index.md`, { title: 'Sub part', order: 1 });
	page(`${setId}/first/sub-part/leaf.md`, { title: 'Leaf', order: 1 });
}
tree('quorex');
tree('quorex-developer');

describe('the manifest of a content tree', () => {
	const types = [{ name: 'FileEntry', title: 'FileEntry', description: 'd', order: 2, aliases: ['references/FileEntry'] }];
	const { manifest: data, problems } = buildManifest(root, { 'quorex-developer': { 'second': types } });
	const built = hydrateManifest(data);

	it('reads the pages in order: home, then each section depth-first with its index page, pages and subsections', () => {
		expect(problems).toEqual([]);
		expect(built.quorex.flatPageOrder.map((p) => p.slug)).toEqual([
			'',
			'first',
			'first/zeta',
			'first/alpha',
			'first/sub-part',
			'first/sub-part/leaf',
			'second',
			'second/only-page'
		]);
		const sub = built.quorex.sections[0].sections[0];
		expect(sub).toMatchObject({ id: 'first/sub-part', title: 'Sub part', order: 1, icon: 'i:one' });
		expect(sub.indexPage).toBe(built.quorex.pagesBySlug['first/sub-part']);
		expect(built.quorex.sections[0].pages[0]).toBe(built.quorex.pagesBySlug['first/zeta']);
	});

	it('gives each page its address, file, order and icon', () => {
		const set = built.quorex;
		expect(set.home).toMatchObject({ slug: '', href: '/quorex', filePath: 'content/quorex/index.md', icon: 'i:home', hidden: false, aiDisclosure: true });
		expect(set.home?.order).toBeUndefined();
		expect(set.pagesBySlug.first).toMatchObject({ href: '/quorex/first', filePath: 'content/quorex/first/index.md' });
		expect(set.pagesBySlug.first.order).toBeUndefined();
		expect(set.pagesBySlug['first/alpha']).toMatchObject({ href: '/quorex/first/alpha', filePath: 'content/quorex/first/alpha.md', order: 2, icon: 'i:one' });
		expect(set).toMatchObject({ id: 'quorex', title: 'Quorex documentation', productSite: 'quorex', schemaVersion: 2, rootDir: '/content/quorex', looseTopPages: [] });
		// Developer pages carry no icons; their sections keep the index page's.
		expect(built['quorex-developer'].pagesBySlug['first/alpha'].icon).toBeUndefined();
		expect(built['quorex-developer'].sections[1].icon).toBe('i:two');
	});

	it('maps former slugs to the current ones, generated pages included', () => {
		expect(built.quorex.aliasesBySlug).toEqual({ start: '', 'old/zeta': 'first/zeta' });
		const dev = built['quorex-developer'];
		expect(dev.aliasesBySlug['references/FileEntry']).toBe('second/FileEntry');
		expect(dev.sections[1].pages.map((p) => p.slug)).toEqual(['second/only-page', 'second/FileEntry']);
		expect(dev.pagesBySlug['second/FileEntry'].filePath).toBe('content/quorex-developer/second/FileEntry.md');
	});

	it('names the file and the fault of a slug that does not follow its title, a colliding former slug and a missing order', () => {
		const bad = mkdtempSync(path.join(tmpdir(), 'doc-bad-'));
		try {
			for (const set of ['quorex', 'quorex-developer']) {
				mkdirSync(path.join(bad, set, 'a'), { recursive: true });
				writeFileSync(path.join(bad, set, 'index.md'), '---\ntitle: "Home"\n---\n');
				writeFileSync(path.join(bad, set, 'a/index.md'), '---\ntitle: "A"\norder: 1\n---\n');
				writeFileSync(path.join(bad, set, 'a/wrong-name.md'), '---\ntitle: "Right name"\norder: 1\naliases:\n  - "a"\n---\n');
				writeFileSync(path.join(bad, set, 'a/no-order.md'), '---\ntitle: "No order"\n---\n');
			}
			const { problems: found } = buildManifest(bad);
			expect(found).toContain('quorex:a/wrong-name.md is titled "Right name", whose slug is "right-name", not its file name "wrong-name"');
			expect(found).toContain('quorex:content/quorex/a/wrong-name.md has the former slug "a", which is the slug of content/quorex/a/index.md');
			expect(found).toContain('quorex:a/no-order.md has no order');
		} finally {
			rmSync(bad, { recursive: true, force: true });
		}
	});
});

describe('the package', () => {
	it('keys page modules by set and slug', () => {
		expect(pageKeyFromPath('quorex/index.md')).toBe('quorex:');
		expect(pageKeyFromPath('quorex/get-started/index.md')).toBe('quorex:get-started');
		expect(pageKeyFromPath('quorex-developer/a/b.md')).toBe('quorex-developer:a/b');
	});

	it('loads a page by its set and slug, and names an unknown one', async () => {
		const { markdown } = await loadPage('quorex', manifest.quorex.flatPageOrder[1].slug);
		expect(markdown.startsWith(`# ${manifest.quorex.flatPageOrder[1].title}\n`), 'the front matter is left out').toBe(true);
		await expect(loadPage('quorex', 'no/such-page')).rejects.toThrow('Unknown documentation page: quorex:no/such-page');
		await expect(loadPage('elsewhere', '')).rejects.toThrow('Unknown documentation page: elsewhere:');
		expect(Object.isFrozen(assetUrls)).toBe(true);
		expect(Object.keys(assetUrls)).toEqual([]);
	});
});
