// Everything the documentation build derives: the manifest and the generated pages, written into
// the package's generated/ folder, which the page loader reads beside content/.
import { mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildManifest } from './build-manifest.mjs';

/** @typedef {import('../src/types').DocManifestData} DocManifestData */

/**
 * @typedef {object} Generation
 * @property {DocManifestData} manifest
 * @property {string[]} problems what is wrong with the content tree, each naming the page
 * @property {Map<string, string>} pages generated page texts by path below generated/pages ("<set>/<slug>.md")
 */

/**
 * Derives the manifest and the generated pages from the content tree and the program's sources.
 * @param {string} packageRoot the documentation package's folder
 * @returns {Promise<Generation>}
 */
export async function generateDocumentation(packageRoot) {
	const { manifest, problems } = buildManifest(path.join(packageRoot, 'content'));
	return { manifest, problems, pages: new Map() };
}

/** @param {string} dir @returns {string[]} */
function filesBelow(dir) {
	/** @type {string[]} */
	const files = [];
	/** @param {string} rel */
	const walk = (rel) => {
		let entries;
		try {
			entries = readdirSync(path.join(dir, rel), { withFileTypes: true });
		} catch {
			return;
		}
		for (const entry of entries) {
			const next = rel ? `${rel}/${entry.name}` : entry.name;
			if (entry.isDirectory()) walk(next);
			else files.push(next);
		}
	};
	walk('');
	return files;
}

/** Replaces a file only when its text changes, through a rename so a reader never sees half of it. @param {string} file @param {string} text */
function writeIfChanged(file, text) {
	try {
		if (readFileSync(file, 'utf8') === text) return;
	} catch {
		// not there yet
	}
	mkdirSync(path.dirname(file), { recursive: true });
	const temporary = `${file}.${process.pid}.tmp`;
	writeFileSync(temporary, text);
	renameSync(temporary, file);
}

/**
 * Writes generated/manifest.json and generated/pages/**, and removes pages no longer generated.
 * @param {string} packageRoot
 * @param {Generation} generation
 */
export function writeGenerated(packageRoot, generation) {
	const out = path.join(packageRoot, 'generated');
	writeIfChanged(path.join(out, 'manifest.json'), JSON.stringify(generation.manifest, null, '\t') + '\n');
	const pagesDir = path.join(out, 'pages');
	for (const [rel, text] of generation.pages) writeIfChanged(path.join(pagesDir, rel), text);
	for (const rel of filesBelow(pagesDir)) {
		if (!generation.pages.has(rel) && !rel.endsWith('.tmp')) rmSync(path.join(pagesDir, rel), { force: true });
	}
}

// `node scripts/generate.mjs`: writes generated/ and prints what is wrong with the content tree.
if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
	const packageRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
	const generation = await generateDocumentation(packageRoot);
	writeGenerated(packageRoot, generation);
	for (const problem of generation.problems) console.error(problem);
	process.exitCode = generation.problems.length ? 1 : 0;
}
