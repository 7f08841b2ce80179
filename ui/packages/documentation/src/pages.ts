// One lazily loaded module a page: the written pages in content/, and the generated ones (and the
// written pages with their generated tables filled in) in generated/pages/, which take precedence.
import type { LoadedDocPage } from './types';

type Loader = () => Promise<string>;

const written = import.meta.glob<string>('../content/**/*.md', { query: '?raw', import: 'default' });
const generated = import.meta.glob<string>('../generated/pages/**/*.md', { query: '?raw', import: 'default' });

/** "<set>/<path>.md" below a content root → "<set>:<slug>" ("index.md" files name their folder). */
export function pageKeyFromPath(relative: string): string | null {
	const match = /^([^/]+)\/(.*)\.md$/.exec(relative);
	if (!match) return null;
	const [, set, rest] = match;
	const slug = rest === 'index' ? '' : rest.endsWith('/index') ? rest.slice(0, -'/index'.length) : rest;
	return `${set}:${slug}`;
}

export function collectLoaders(...sources: [root: string, modules: Record<string, Loader>][]): Map<string, Loader> {
	const loaders = new Map<string, Loader>();
	for (const [root, modules] of sources) {
		for (const [file, load] of Object.entries(modules)) {
			const key = file.startsWith(root) ? pageKeyFromPath(file.slice(root.length)) : null;
			if (key !== null) loaders.set(key, load);
		}
	}
	return loaders;
}

const loaders = collectLoaders(['../content/', written], ['../generated/pages/', generated]);

/** A page file's Markdown: its text after the front matter, from the `# <title>` heading on. */
export function pageBody(text: string): string {
	const match = /^---\r?\n[\s\S]*?\r?\n---\r?\n/.exec(text);
	return (match ? text.slice(match[0].length) : text).replace(/^\s*\n/, '');
}

/** The Markdown of one page; an unknown page fails with "Unknown documentation page: <set>:<slug>". */
export async function loadPage(setId: string, slug: string): Promise<LoadedDocPage> {
	const load = loaders.get(`${setId}:${slug}`);
	if (!load) throw new Error(`Unknown documentation page: ${setId}:${slug}`);
	return { markdown: pageBody(await load()) };
}
