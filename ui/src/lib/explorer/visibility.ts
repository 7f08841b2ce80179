// Which listed entries the explorer hides: dot-files unless shown, and the hidden-file patterns always.
import picomatch from 'picomatch';
import { isParentEntry } from './file-entry';

export const DEFAULT_HIDDEN_FILE_GLOBS = ['.DS_Store'];

type Matcher = (text: string) => boolean;

export interface CompiledHiddenGlobs {
	names: { exact: Matcher; folded: Matcher }[];
	paths: { exact: Matcher; folded: Matcher }[];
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

function compile(pattern: string) {
	try {
		return {
			exact: picomatch(pattern, { dot: true }),
			folded: picomatch(pattern, { dot: true, nocase: true })
		};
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
	const windows = path.includes('\\');
	const pick = (m: { exact: Matcher; folded: Matcher }) => (windows ? m.folded : m.exact);
	if (compiled.names.some((m) => pick(m)(name))) return true;
	const slashed = path.replaceAll('\\', '/');
	return compiled.paths.some((m) => pick(m)(slashed));
}

export function isExplorerEntryGloballyVisible(name: string, path: string, showHidden: boolean, compiled: CompiledHiddenGlobs): boolean {
	if (isParentEntry({ name })) return true;
	if (!showHidden && name.startsWith('.') && name !== '.') return false;
	return !matchesHiddenGlobMatchers(name, path, compiled);
}

export function isWorkspaceListEntryVisible(name: string, path: string, compiled: CompiledHiddenGlobs): boolean {
	return !matchesHiddenGlobMatchers(name, path, compiled);
}
