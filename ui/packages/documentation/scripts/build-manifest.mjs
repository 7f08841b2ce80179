// Derives the documentation manifest from the content tree's front matter: a folder is a section
// (its index.md the index page), every other .md file a page, and generated pages join the sections
// they are given for. Run as a script it writes the manifest to generated/manifest.json.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { parse as parseYaml } from 'yaml';
import { slugFromTitle } from './slug.mjs';

/** @typedef {import('../src/types').DocManifestPage} DocManifestPage */
/** @typedef {import('../src/types').DocManifestSectionData} DocManifestSectionData */
/** @typedef {import('../src/types').DocSetManifestData} DocSetManifestData */
/** @typedef {import('../src/types').DocManifestData} DocManifestData */
/** @typedef {import('../src/types').DocManifestSetId} DocManifestSetId */

/**
 * A page the build writes rather than a file of the content tree.
 * @typedef {{ name: string, title: string, description: string, order: number, aliases: string[], icon?: string }} GeneratedPageEntry
 */

/** @type {{ id: DocManifestSetId, title: string, pageIcons: boolean }[]} */
export const DOC_SETS = [
	{ id: 'quorex', title: 'Quorex documentation', pageIcons: true },
	{ id: 'quorex-developer', title: 'Quorex plugin documentation', pageIcons: false }
];

const FRONT_MATTER_KEYS = new Set(['title', 'description', 'icon', 'order', 'aliases', 'aiDisclosure', 'hidden', 'section', 'lastmod', 'status']);

/**
 * Splits a page file into its front matter and its body.
 * @param {string} text
 * @returns {{ data: Record<string, unknown>, body: string } | { error: string }}
 */
export function splitFrontMatter(text) {
	const match = /^---\r?\n([\s\S]*?)\r?\n---\r?\n?/.exec(text);
	if (!match) return { error: 'has no front matter' };
	let data;
	try {
		data = parseYaml(match[1]);
	} catch (error) {
		return { error: `has front matter that is not YAML: ${error instanceof Error ? error.message : String(error)}` };
	}
	if (data === null || typeof data !== 'object' || Array.isArray(data)) return { error: 'has front matter that is not a mapping' };
	return { data: /** @type {Record<string, unknown>} */ (data), body: text.slice(match[0].length) };
}

/**
 * @param {string} setId
 * @param {string} slug
 * @param {'home' | 'index' | 'page'} kind
 */
function filePathOf(setId, slug, kind) {
	if (kind === 'home') return `content/${setId}/index.md`;
	return kind === 'index' ? `content/${setId}/${slug}/index.md` : `content/${setId}/${slug}.md`;
}

/**
 * @param {{ id: DocManifestSetId, pageIcons: boolean }} set
 * @param {string} slug
 * @param {'home' | 'index' | 'page'} kind
 * @param {Record<string, unknown>} data
 * @param {(fact: string) => void} problem
 * @returns {DocManifestPage}
 */
function pageFrom(set, slug, kind, data, problem) {
	for (const key of Object.keys(data)) if (!FRONT_MATTER_KEYS.has(key)) problem(`has an unknown front matter key "${key}"`);
	const title = typeof data.title === 'string' ? data.title : '';
	if (!title) problem('has no title');
	const aliases = Array.isArray(data.aliases) ? data.aliases.filter((alias) => typeof alias === 'string') : [];
	if (data.aliases !== undefined && (!Array.isArray(data.aliases) || aliases.length !== data.aliases.length)) problem('has aliases that are not a list of texts');
	if (data.order !== undefined && !(Number.isInteger(data.order) && Number(data.order) >= 1)) problem('has an order that is not a positive whole number');
	if (kind !== 'home' && data.order === undefined) problem('has no order');
	/** @type {DocManifestPage} */
	const page = {
		slug,
		aliases,
		href: slug ? `/${set.id}/${slug}` : `/${set.id}`,
		title,
		description: typeof data.description === 'string' ? data.description : '',
		hidden: data.hidden === true,
		filePath: filePathOf(set.id, slug, kind),
		aiDisclosure: data.aiDisclosure === true
	};
	if (kind === 'page' && typeof data.order === 'number') page.order = data.order;
	if (set.pageIcons && typeof data.icon === 'string') page.icon = data.icon;
	if (typeof data.section === 'string') page.section = data.section;
	if (typeof data.lastmod === 'string') page.lastmod = data.lastmod;
	if (data.status === 'experimental') page.status = 'experimental';
	else if (data.status !== undefined) problem('has a status other than "experimental"');
	return page;
}

/** @param {{ order?: number, title: string }} a @param {{ order?: number, title: string }} b */
const byOrder = (a, b) => (a.order ?? Infinity) - (b.order ?? Infinity) || a.title.localeCompare(b.title);

/**
 * Builds one set from its folder.
 * @param {string} contentRoot the package's content folder
 * @param {{ id: DocManifestSetId, title: string, pageIcons: boolean }} set
 * @param {Record<string, GeneratedPageEntry[]>} generated generated pages by section id
 * @param {string[]} problems
 * @returns {DocSetManifestData}
 */
function buildSet(contentRoot, set, generated, problems) {
	const root = path.join(contentRoot, set.id);
	/** @type {DocManifestPage[]} */
	const pages = [];
	/** @type {Map<string, DocManifestPage>} */
	const bySlug = new Map();
	/** @param {string} file */
	const complain = (file) => (/** @type {string} */ fact) => problems.push(`${set.id}:${file} ${fact}`);

	/**
	 * @param {string} file path inside the set
	 * @param {string} slug
	 * @param {'home' | 'index' | 'page'} kind
	 */
	const readPage = (file, slug, kind) => {
		const problem = complain(file);
		const split = splitFrontMatter(readFileSync(path.join(root, file), 'utf8'));
		const page = pageFrom(set, slug, kind, 'error' in split ? {} : split.data, problem);
		if ('error' in split) problem(split.error);
		return page;
	};

	/**
	 * @param {string} dir section id ("" for the set's folder)
	 * @param {string | undefined} parentIcon the enclosing section's icon
	 * @returns {{ section: DocManifestSectionData, index: DocManifestPage | null, sectionOrder: number | undefined }}
	 */
	const readSection = (dir, parentIcon) => {
		const entries = readdirSync(path.join(root, dir), { withFileTypes: true });
		const hasIndex = entries.some((entry) => entry.isFile() && entry.name === 'index.md');
		const indexFile = dir ? `${dir}/index.md` : 'index.md';
		/** @type {DocManifestPage | null} */
		let index = null;
		let icon = parentIcon;
		/** @type {number | undefined} */
		let sectionOrder;
		if (hasIndex) {
			const split = splitFrontMatter(readFileSync(path.join(root, indexFile), 'utf8'));
			if (!('error' in split)) {
				if (typeof split.data.icon === 'string') icon = split.data.icon;
				if (typeof split.data.order === 'number') sectionOrder = split.data.order;
			}
			index = readPage(indexFile, dir, dir ? 'index' : 'home');
		} else {
			problems.push(`${set.id}:${dir || '.'} is a folder without an index.md`);
		}
		if (dir && index && index.title && path.posix.basename(dir) !== slugFromTitle(index.title)) {
			complain(indexFile)(`is titled "${index.title}", whose slug is "${slugFromTitle(index.title)}", not the folder's name "${path.posix.basename(dir)}"`);
		}
		/** @type {DocManifestPage[]} */
		const own = [];
		for (const entry of entries) {
			if (!entry.isFile() || !entry.name.endsWith('.md') || entry.name === 'index.md') continue;
			const file = dir ? `${dir}/${entry.name}` : entry.name;
			const name = entry.name.slice(0, -'.md'.length);
			const page = readPage(file, dir ? `${dir}/${name}` : name, 'page');
			if (page.title && name !== slugFromTitle(page.title)) {
				complain(file)(`is titled "${page.title}", whose slug is "${slugFromTitle(page.title)}", not its file name "${name}"`);
			}
			own.push(page);
		}
		for (const entry of generated[dir] ?? []) {
			/** @type {DocManifestPage} */
			const page = {
				slug: `${dir}/${entry.name}`,
				aliases: entry.aliases,
				href: `/${set.id}/${dir}/${entry.name}`,
				title: entry.title,
				description: entry.description,
				hidden: false,
				filePath: filePathOf(set.id, `${dir}/${entry.name}`, 'page'),
				order: entry.order,
				aiDisclosure: true
			};
			if (set.pageIcons && entry.icon) page.icon = entry.icon;
			own.push(page);
		}
		own.sort(byOrder);
		const orders = new Map();
		for (const page of own) {
			if (page.order === undefined) continue;
			if (orders.has(page.order)) problems.push(`${set.id}:${page.filePath} has the order ${page.order} of ${orders.get(page.order)}`);
			else orders.set(page.order, page.filePath);
		}
		const children = entries
			.filter((entry) => entry.isDirectory())
			.map((entry) => readSection(dir ? `${dir}/${entry.name}` : entry.name, icon))
			.sort((a, b) => (a.sectionOrder ?? Infinity) - (b.sectionOrder ?? Infinity) || a.section.id.localeCompare(b.section.id));
		const childOrders = new Map();
		for (const child of children) {
			if (child.sectionOrder === undefined) continue;
			if (childOrders.has(child.sectionOrder)) problems.push(`${set.id}:${child.section.id} has the order ${child.sectionOrder} of ${childOrders.get(child.sectionOrder)}`);
			else childOrders.set(child.sectionOrder, child.section.id);
		}
		if (index) pages.push(index);
		for (const page of own) pages.push(page);
		/** @type {DocManifestSectionData} */
		const section = {
			id: dir,
			title: index?.title ?? path.posix.basename(dir),
			order: sectionOrder ?? 0,
			pages: own.map((page) => page.slug),
			sections: children.map((child) => child.section)
		};
		if (icon !== undefined) section.icon = icon;
		if (index && dir) section.indexPage = index.slug;
		return { section, index, sectionOrder };
	};

	const top = readSection('', undefined);
	// Reading order: the home page, then depth-first each section's index page, its pages, its subsections.
	const all = new Map(pages.map((page) => [page.slug, page]));
	/** @type {DocManifestPage[]} */
	const flat = [];
	/** @param {DocManifestSectionData} section */
	const walk = (section) => {
		if (section.indexPage !== undefined) flat.push(/** @type {DocManifestPage} */ (all.get(section.indexPage)));
		for (const slug of section.pages) flat.push(/** @type {DocManifestPage} */ (all.get(slug)));
		for (const child of section.sections) walk(child);
	};
	if (top.index) flat.push(top.index);
	for (const page of top.section.pages) flat.push(/** @type {DocManifestPage} */ (all.get(page)));
	for (const section of top.section.sections) walk(section);

	for (const page of flat) {
		if (bySlug.has(page.slug)) problems.push(`${set.id}:${page.filePath} has the slug of ${bySlug.get(page.slug)?.filePath}`);
		bySlug.set(page.slug, page);
	}
	/** @type {Record<string, string>} */
	const aliasesBySlug = {};
	for (const page of flat) {
		for (const alias of page.aliases) {
			if (bySlug.has(alias)) problems.push(`${set.id}:${page.filePath} has the former slug "${alias}", which is the slug of ${bySlug.get(alias)?.filePath}`);
			else if (alias in aliasesBySlug) problems.push(`${set.id}:${page.filePath} has the former slug "${alias}" of the page "${aliasesBySlug[alias]}"`);
			else aliasesBySlug[alias] = page.slug;
		}
	}
	for (const sectionId of Object.keys(generated)) {
		if (!flat.some((page) => page.slug === sectionId)) problems.push(`${set.id}:${sectionId} is not a section for its generated pages`);
	}
	return {
		id: set.id,
		title: set.title,
		productSite: 'quorex',
		schemaVersion: 2,
		rootDir: `/content/${set.id}`,
		home: top.index ? top.index.slug : null,
		looseTopPages: top.section.pages,
		sections: top.section.sections,
		pages: flat,
		aliasesBySlug
	};
}

/**
 * The manifest of both sets and what is wrong with the tree (each naming the page and the fact).
 * @param {string} contentRoot
 * @param {Partial<Record<DocManifestSetId, Record<string, GeneratedPageEntry[]>>>} [generated]
 * @returns {{ manifest: DocManifestData, problems: string[] }}
 */
export function buildManifest(contentRoot, generated = {}) {
	/** @type {string[]} */
	const problems = [];
	const manifest = /** @type {DocManifestData} */ (
		Object.fromEntries(DOC_SETS.map((set) => [set.id, buildSet(contentRoot, set, generated[set.id] ?? {}, problems)]))
	);
	return { manifest, problems };
}

