// Everything the documentation build derives: the manifest and the generated pages, written into
// the package's generated/ folder, which the page loader reads beside content/.
import { mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildManifest } from './build-manifest.mjs';

/** @typedef {import('../src/types').DocManifestData} DocManifestData */
/** @typedef {import('./program-facts').ProgramFacts} ProgramFacts */
/** @typedef {import('./sdk.mjs').SdkDeclaration} SdkDeclaration */

/**
 * @typedef {object} Generation
 * @property {DocManifestData} manifest
 * @property {string[]} problems what is wrong with the content tree, each naming the page
 * @property {Map<string, string>} pages generated page texts by path below generated/pages ("<set>/<slug>.md")
 * @property {ProgramFacts} facts the program's registries the tables come from
 * @property {SdkDeclaration[]} sdk the SDK's declarations, alphabetically
 */

const CACHE_VERSION = 1;
const here = path.dirname(fileURLToPath(import.meta.url));

/** @param {string} file @returns {[number, number] | null} */
function stamp(file) {
	try {
		const s = statSync(file);
		return [s.size, s.mtimeMs];
	} catch {
		return null;
	}
}

/** The generation's own scripts and the content tree: a change to any of them makes a new generation. @param {string} packageRoot */
function ownInputs(packageRoot) {
	return [
		...filesBelow(here).map((f) => path.join(here, f)),
		...filesBelow(path.join(packageRoot, 'content')).map((f) => path.join(packageRoot, 'content', f))
	];
}

/** The last generation when no file it was made from has changed since. @param {string} packageRoot @returns {Generation | null} */
function cachedGeneration(packageRoot) {
	let cache;
	try {
		cache = JSON.parse(readFileSync(path.join(packageRoot, 'generated/cache.json'), 'utf8'));
	} catch {
		return null;
	}
	if (cache.version !== CACHE_VERSION) return null;
	const own = ownInputs(packageRoot);
	if (own.some((file) => !(file in cache.inputs))) return null;
	for (const [file, was] of Object.entries(cache.inputs)) {
		const now = stamp(file);
		if (!now || now[0] !== was[0] || now[1] !== was[1]) return null;
	}
	return { ...cache.generation, pages: new Map(cache.generation.pages) };
}

/**
 * Derives the manifest and the generated pages from the content tree and the program's sources.
 * The last generation is reused while none of the files it was made from changed, unless `fresh`.
 * @param {string} packageRoot the documentation package's folder
 * @param {{ fresh?: boolean }} [options]
 * @returns {Promise<Generation>}
 */
export async function generateDocumentation(packageRoot, { fresh = false } = {}) {
	if (!fresh) {
		const cached = cachedGeneration(packageRoot);
		if (cached) return cached;
	}
	// The compiler and the module runner load only when there is something to derive.
	const [{ loadProgramFacts }, { readSdk, sdkDescription, sdkPage, SDK_SECTION }, { fillTables }] = await Promise.all([
		import('./facts.mjs'),
		import('./sdk.mjs'),
		import('./tables.mjs')
	]);
	const uiRoot = path.resolve(packageRoot, '../..');
	const contentRoot = path.join(packageRoot, 'content');
	const { declarations: sdk, files: sdkFiles } = readSdk(uiRoot);
	const { facts, files: factFiles } = await loadProgramFacts();
	const entries = sdk.map((d, i) => ({ name: d.name, title: d.name, description: sdkDescription(d), order: i + 1, aliases: [`references/${d.name}`] }));
	const { manifest, problems } = buildManifest(contentRoot, { 'quorex-developer': { [SDK_SECTION]: entries } });
	/** @type {Map<string, string>} */
	const pages = new Map();
	sdk.forEach((d, i) => pages.set(`quorex-developer/${SDK_SECTION}/${d.name}.md`, sdkPage(d, i + 1)));
	for (const rel of filesBelow(contentRoot)) {
		if (!rel.endsWith('.md')) continue;
		const text = readFileSync(path.join(contentRoot, rel), 'utf8');
		if (!text.includes('<!-- generated:')) continue;
		const filled = fillTables(text, facts, sdk);
		for (const kind of filled.unknown) problems.push(`${rel} has a marker of no known table: "${kind}"`);
		if (filled.kinds.length > 0) pages.set(rel, filled.text);
	}
	/** @type {Generation} */
	const generation = { manifest, problems, pages, facts, sdk };
	const inputs = Object.fromEntries(
		[...new Set([...ownInputs(packageRoot), ...sdkFiles, ...factFiles].map((f) => path.resolve(f)))].map((f) => [f, stamp(f)]).filter(([, s]) => s)
	);
	writeIfChanged(
		path.join(packageRoot, 'generated/cache.json'),
		JSON.stringify({ version: CACHE_VERSION, inputs, generation: { ...generation, pages: [...pages] } })
	);
	return generation;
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
