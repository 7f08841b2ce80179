// Which listed entries the explorer hides: dot-files unless shown, and the hidden-file patterns always.
import type Picomatch from 'picomatch';
import { PARENT_ENTRY_NAME, type FileEntry } from './file-entry';

export const DEFAULT_HIDDEN_FILE_GLOBS = ['.DS_Store'];

type Matcher = (text: string) => boolean;

interface CompiledGlob {
	exact: Matcher;
	folded: Matcher;
	/** The pattern itself when it has no glob syntax. */
	literal?: string;
}

export interface CompiledHiddenGlobs {
	names: CompiledGlob[];
	paths: CompiledGlob[];
}

export function normalizeHiddenFileGlobs(patterns: readonly string[]): string[] {
	const seen = new Set<string>();
	const out: string[] = [];
	for (const raw of patterns) {
		const p = raw.trim();
		if (p === '' || seen.has(p)) continue;
		seen.add(p);
		out.push(p);
	}
	return out;
}

// A pattern without glob syntax matches only its own text; comparing strings spares a regular
// expression per listed entry.
const GLOB_SYNTAX = /[*?[\]{}()!+@\\]/;

// The glob engine loads only for patterns with glob syntax: the settings publish such patterns once
// it is in (`hiddenGlobsReady`), so every compile below finds it.
let engine: typeof Picomatch | null = null;
let engineLoad: Promise<void> | null = null;

const needsEngine = (patterns: readonly string[]) => patterns.some((p) => GLOB_SYNTAX.test(p.trim()));

/** Resolves once `patterns` compile; null when they can compile now. */
export function hiddenGlobsReady(patterns: readonly string[]): Promise<void> | null {
	if (engine || !needsEngine(patterns)) return null;
	engineLoad ??= import('picomatch').then(
		(m) => {
			engine = m.default;
		},
		(err) => {
			engineLoad = null;
			throw err;
		}
	);
	return engineLoad;
}

// A literal matched without regard to case as the glob engine matches it: its own text, or the text
// after a leading "./", each character folded as a case-insensitive regular expression folds it.
function foldedLiteral(pattern: string): Matcher {
	const body = pattern.startsWith('./') ? pattern.slice(2) : pattern;
	const re = new RegExp(`^${body.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}$`, 'i');
	return (text) => text === pattern || re.test(text);
}

function compile(pattern: string): CompiledGlob | null {
	if (!GLOB_SYNTAX.test(pattern)) return { exact: (text: string) => text === pattern, folded: foldedLiteral(pattern), literal: pattern };
	if (!engine) throw new Error(`the glob engine is not loaded for "${pattern}"`);
	try {
		return { exact: engine(pattern, { dot: true }), folded: engine(pattern, { dot: true, nocase: true }) };
	} catch {
		return null;
	}
}

export function compileHiddenGlobMatchers(patterns: readonly string[]): CompiledHiddenGlobs {
	const compiled: CompiledHiddenGlobs = { names: [], paths: [] };
	for (const pattern of normalizeHiddenFileGlobs(patterns)) {
		const forPaths = pattern.includes('/') || pattern.includes('\\');
		const m = compile(forPaths ? pattern.replaceAll('\\', '/') : pattern);
		if (m) (forPaths ? compiled.paths : compiled.names).push(m);
	}
	return compiled;
}

/** A path with a backslash is a Windows path, matched without regard to case. */
export function matchesHiddenGlobMatchers(name: string, path: string, compiled: CompiledHiddenGlobs): boolean {
	let windows: boolean | undefined;
	for (const m of compiled.names) {
		// Case folding keeps the length: a literal of another length matches in neither case.
		if (m.literal !== undefined && m.literal.length !== name.length) continue;
		windows ??= path.includes('\\');
		if ((windows ? m.folded : m.exact)(name)) return true;
	}
	if (compiled.paths.length === 0) return false;
	windows ??= path.includes('\\');
	const slashed = path.replaceAll('\\', '/');
	return compiled.paths.some((m) => (windows ? m.folded : m.exact)(slashed));
}

// A dot-file, hidden unless hidden files are shown.
const hiddenByDot = (name: string, showHidden: boolean) => !showHidden && name.startsWith('.') && name !== '.';

export function isExplorerEntryGloballyVisible(name: string, path: string, showHidden: boolean, compiled: CompiledHiddenGlobs): boolean {
	if (name === PARENT_ENTRY_NAME) return true;
	if (hiddenByDot(name, showHidden)) return false;
	return !matchesHiddenGlobMatchers(name, path, compiled);
}

/**
 * The test of `filterPlainVisible` for one entry, given its name, whether it is a folder, and its
 * path (read only when a pattern needs it). Most names are passed by their length alone.
 */
export function plainVisibility(
	showHidden: boolean,
	showFiles: boolean,
	compiled: CompiledHiddenGlobs
): (name: string, isDir: boolean, pathAt: (i: number) => string, i: number) => boolean {
	const literalsOnly = compiled.paths.length === 0 && compiled.names.every((m) => m.literal !== undefined);
	const literalLengths = new Set(compiled.names.map((m) => m.literal?.length ?? -1));
	return (name, isDir, pathAt, i) => {
		if (name === PARENT_ENTRY_NAME || (!showFiles && !isDir)) return false;
		if (hiddenByDot(name, showHidden)) return false;
		return !((!literalsOnly || literalLengths.has(name.length)) && matchesHiddenGlobMatchers(name, pathAt(i), compiled));
	};
}

/**
 * The listing's entries as the explorer shows them when no filter condition applies: no parent
 * entry, no files unless `showFiles`, none hidden. One loop over a large listing.
 */
export function filterPlainVisible(listing: readonly FileEntry[], showHidden: boolean, showFiles: boolean, compiled: CompiledHiddenGlobs): FileEntry[] {
	const visible = plainVisibility(showHidden, showFiles, compiled);
	const pathAt = (i: number) => listing[i].path;
	const out: FileEntry[] = [];
	for (let i = 0; i < listing.length; i++) {
		const entry = listing[i];
		if (visible(entry.name, entry.is_dir, pathAt, i)) out.push(entry);
	}
	return out;
}

export function isWorkspaceListEntryVisible(name: string, path: string, compiled: CompiledHiddenGlobs): boolean {
	return !matchesHiddenGlobMatchers(name, path, compiled);
}
