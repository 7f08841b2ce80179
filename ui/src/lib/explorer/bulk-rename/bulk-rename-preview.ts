// The bulk rename preview: each selected item's proposed name and status, computed from one
// expression and one template. Pure, so it runs on the preview worker and in tests alike.
import { detectSeparator, getLeafName, parentDir } from 'brenmoor-ui/utils/paths';
import {
	applyBulkRenameModifiers,
	captureGroupCount,
	expandCaptureReferences,
	metadataVariableKey,
	parseBulkRenameTemplate,
	usesIndexOrTotal,
	type BulkRenameTemplateSegment,
	type BulkRenameVariable
} from './bulk-rename-template';

export interface BulkRenameOptions {
	matchCase: boolean;
	replaceAll: boolean;
	includeExtension: boolean;
}

export const BULK_RENAME_DEFAULT_OPTIONS: Readonly<BulkRenameOptions> = Object.freeze({
	matchCase: true,
	replaceAll: true,
	includeExtension: false
});

export type BulkRenameRowStatus = 'loading' | 'changed' | 'unchanged' | 'invalid';

/** What the preview needs of an item. */
export interface BulkRenameFile {
	name: string;
	path: string;
	is_dir: boolean;
}

export interface BulkRenamePreviewRow<F extends BulkRenameFile = BulkRenameFile> {
	file: F;
	proposedName: string | null;
	status: BulkRenameRowStatus;
	message?: string;
}

export interface BulkRenamePath {
	source: string;
	destination: string;
}

/** Metadata values of one item, by `metadataVariableKey`; null or absent is missing. */
export type BulkRenameMetadataValues = ReadonlyMap<string, string | null>;

export interface BulkRenamePreviewInput<F extends BulkRenameFile = BulkRenameFile> {
	files: readonly F[];
	pattern: string;
	template: string;
	options: BulkRenameOptions;
	platform: string;
	metadata: ReadonlyMap<string, BulkRenameMetadataValues>;
	loading: ReadonlySet<string>;
}

export interface BulkRenamePreview<F extends BulkRenameFile = BulkRenameFile> {
	rows: BulkRenamePreviewRow<F>[];
	renameRows: BulkRenamePreviewRow<F>[];
	templateError: string | null;
	patternError: string | null;
}

export const NESTED_SELECTION_MESSAGE = 'Rename parent folders and their selected descendants separately';
export const MISSING_VALUE_MESSAGE = 'A referenced metadata value is unavailable';
export const SAME_DESTINATION_MESSAGE = 'Another selected item has the same proposed destination';
export const LOADING_MESSAGE = 'Loading metadata…';

export function splitBulkRenameName(name: string, isDir: boolean): { stem: string; extension: string } {
	if (isDir) return { stem: name, extension: '' };
	const dot = name.lastIndexOf('.');
	if (dot <= 0 || dot === name.length - 1) return { stem: name, extension: '' };
	return { stem: name.slice(0, dot), extension: name.slice(dot + 1) };
}

const RESERVED_STEMS = new Set([
	'CON',
	'PRN',
	'AUX',
	'NUL',
	...Array.from({ length: 9 }, (_, i) => `COM${i + 1}`),
	...Array.from({ length: 9 }, (_, i) => `LPT${i + 1}`)
]);

/** The first rule a proposed name breaks on the platform, or null. */
export function validateBulkRenameName(name: string, platform: string): string | null {
	const windows = platform === 'windows';
	if (name === '') return 'Name cannot be empty';
	if (name === '.' || name === '..') return `"${name}" is not a valid name`;
	if (name.includes('\0')) return 'Name contains a null character';
	if (name.includes('/') || (windows && name.includes('\\'))) return 'Name contains a path separator';
	if (!windows) return null;
	if (/[<>:"|?*]/.test(name)) return 'Name contains a character Windows does not allow';
	if (name.endsWith('.') || name.endsWith(' ')) return 'Windows names cannot end with a dot or space';
	const dot = name.indexOf('.');
	const stem = (dot < 0 ? name : name.slice(0, dot)).replace(/[a-z]/g, (c) => c.toUpperCase());
	if (RESERVED_STEMS.has(stem)) return `"${stem}" is reserved by Windows`;
	return null;
}

export function bulkRenameDestination(file: Pick<BulkRenameFile, 'path'>, name: string): string {
	const sep = file.path.includes('\\') ? '\\' : '/';
	const parent = parentDir(file.path);
	return parent.endsWith(sep) ? parent + name : parent + sep + name;
}

function trimSeparators(path: string, sep: string): string {
	let end = path.length;
	while (end > 1 && path[end - 1] === sep) end--;
	return path.slice(0, end);
}

/** Siblings of one folder (none ending in a separator) cannot lie inside each other. */
function shareOneFolder(paths: readonly string[]): boolean {
	if (paths.length === 0) return true;
	const folderOf = (p: string) => p.slice(0, Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\')) + 1);
	const folder = folderOf(paths[0]);
	return paths.every((p) => p.length > folder.length && folderOf(p) === folder);
}

/** True when a selected path lies inside another selected path. */
export function hasNestedBulkRenameSelection(paths: readonly string[]): boolean {
	if (shareOneFolder(paths)) return false;
	const keyOf = (path: string) => {
		const sep = detectSeparator(path);
		const trimmed = trimSeparators(path, sep);
		return { key: sep === '\\' ? trimmed.toLowerCase() : trimmed, sep };
	};
	const selected = new Set(paths.map((p) => keyOf(p).key));
	for (const path of paths) {
		const { key, sep } = keyOf(path);
		// Each ancestor prefix of the path, longest first.
		for (let at = key.lastIndexOf(sep); at >= 0; at = at === 0 ? -1 : key.lastIndexOf(sep, at - 1)) {
			const ancestor = key.slice(0, at);
			if (selected.has(ancestor) || (at === 0 && selected.has(sep))) return true;
		}
	}
	return false;
}

export interface CompiledBulkRename {
	regex: RegExp;
	groupCount: number;
	segments: readonly BulkRenameTemplateSegment[];
}

export type CompileResult = { ok: true; compiled: CompiledBulkRename } | { ok: false; templateError: string | null; patternError: string | null };

export function compileBulkRename(pattern: string, template: string, options: BulkRenameOptions): CompileResult {
	const parsed = parseBulkRenameTemplate(template);
	if (!parsed.ok) return { ok: false, templateError: parsed.error, patternError: null };
	let regex: RegExp;
	try {
		regex = new RegExp(pattern, `${options.matchCase ? '' : 'i'}${options.replaceAll ? 'g' : ''}`);
	} catch (err) {
		const message = err instanceof Error && err.message ? err.message : 'Invalid regular expression';
		return { ok: false, templateError: null, patternError: message };
	}
	return { ok: true, compiled: { regex, groupCount: captureGroupCount(regex), segments: parsed.segments } };
}

export interface BulkRenameFileValues {
	index: number;
	total: number;
	metadata: BulkRenameMetadataValues | undefined;
}

function variableText(variable: BulkRenameVariable, file: BulkRenameFile, values: BulkRenameFileValues): string | null {
	let raw: string | null;
	if (variable.type === 'metadata') raw = values.metadata?.get(metadataVariableKey(variable)) ?? null;
	else {
		switch (variable.key) {
			case 'currentName':
				raw = file.name;
				break;
			case 'stem':
				raw = splitBulkRenameName(file.name, file.is_dir).stem;
				break;
			case 'extension':
				raw = splitBulkRenameName(file.name, file.is_dir).extension;
				break;
			case 'parentName':
				raw = getLeafName(parentDir(file.path));
				break;
			case 'index':
				raw = String(values.index);
				break;
			case 'total':
				raw = String(values.total);
				break;
		}
	}
	return raw === null ? null : applyBulkRenameModifiers(raw, variable.modifiers);
}

export type BulkRenameTransform = { kind: 'unchanged' } | { kind: 'missing' } | { kind: 'renamed'; name: string };

/**
 * A file's proposed name before its numbers are known: the text around and inside the matches,
 * with the template's variables left in place. Null when nothing matches.
 */
export type BulkRenameMatchedName = (string | BulkRenameVariable)[] | null;

export function matchBulkRenameFile(file: BulkRenameFile, compiled: CompiledBulkRename, options: BulkRenameOptions): BulkRenameMatchedName {
	const whole = file.is_dir || options.includeExtension;
	const { stem, extension } = splitBulkRenameName(file.name, file.is_dir);
	const target = whole ? file.name : stem;
	const { regex, groupCount, segments } = compiled;
	const parts: (string | BulkRenameVariable)[] = [];
	let matched = false;
	let last = 0;
	regex.lastIndex = 0;
	for (let m = regex.exec(target); m !== null; m = regex.global ? regex.exec(target) : null) {
		matched = true;
		parts.push(target.slice(last, m.index));
		for (const segment of segments) parts.push(segment.type === 'literal' ? expandCaptureReferences(segment.value, m, groupCount) : segment.variable);
		last = m.index + m[0].length;
		// An empty match moves on by one, as a global replace does.
		if (m[0] === '') regex.lastIndex++;
	}
	if (!matched) return null;
	parts.push(target.slice(last));
	if (!whole && extension !== '') parts.push(`.${extension}`);
	return parts;
}

/** The matched name with the file's values; null when a value is missing. */
export function renderBulkRenameName(parts: readonly (string | BulkRenameVariable)[], file: BulkRenameFile, values: BulkRenameFileValues): string | null {
	let out = '';
	for (const part of parts) {
		if (typeof part === 'string') out += part;
		else {
			const value = variableText(part, file, values);
			if (value === null) return null;
			out += value;
		}
	}
	return out;
}

export function transformBulkRenameFile(
	file: BulkRenameFile,
	compiled: CompiledBulkRename,
	options: BulkRenameOptions,
	values: BulkRenameFileValues
): BulkRenameTransform {
	const parts = matchBulkRenameFile(file, compiled, options);
	if (!parts) return { kind: 'unchanged' };
	const name = renderBulkRenameName(parts, file, values);
	return name === null ? { kind: 'missing' } : { kind: 'renamed', name };
}

function everyRow<F extends BulkRenameFile>(files: readonly F[], message: string): BulkRenamePreviewRow<F>[] {
	return files.map((file) => ({ file, proposedName: null, status: 'invalid', message }));
}

/** Every row "invalid" with one message: a failed compile, a nested selection, a stopped expression. */
export function invalidBulkRenamePreview<F extends BulkRenameFile>(
	files: readonly F[],
	message: string,
	errors: { templateError?: string | null; patternError?: string | null } = {}
): BulkRenamePreview<F> {
	return { rows: everyRow(files, message), renameRows: [], templateError: errors.templateError ?? null, patternError: errors.patternError ?? null };
}

/** `bulkRenameDestination`'s folder part for many files, asking the path helper once per folder text. */
function destinationPrefixes(files: readonly BulkRenameFile[]): { prefixes: string[]; oneFolder: boolean } {
	const parents = new Map<string, string>();
	const prefixes = files.map((file) => {
		const sep = file.path.includes('\\') ? '\\' : '/';
		const raw = file.path.slice(0, file.path.lastIndexOf(sep) + 1);
		let prefix = parents.get(raw);
		if (prefix === undefined) {
			const parent = parentDir(file.path);
			prefix = parent.endsWith(sep) ? parent : parent + sep;
			parents.set(raw, prefix);
		}
		return prefix;
	});
	return { prefixes, oneFolder: parents.size <= 1 };
}

export function buildBulkRenamePreview<F extends BulkRenameFile>(input: BulkRenamePreviewInput<F>): BulkRenamePreview<F> {
	const { files, options, platform, metadata, loading } = input;
	const compiled = compileBulkRename(input.pattern, input.template, options);
	if (!compiled.ok) {
		const message = (compiled.templateError ?? compiled.patternError)!;
		return invalidBulkRenamePreview(files, message, compiled);
	}
	if (hasNestedBulkRenameSelection(files.map((f) => f.path))) return invalidBulkRenamePreview(files, NESTED_SELECTION_MESSAGE);

	const windows = platform === 'windows';
	const numbered = usesIndexOrTotal(compiled.compiled.segments);
	const n = files.length;
	const waiting = new Uint8Array(n);
	if (loading.size > 0) for (let i = 0; i < n; i++) waiting[i] = loading.has(files[i].path) ? 1 : 0;
	// The expression runs once per file; later passes only fill in the numbers.
	const matches = new Array<BulkRenameMatchedName | undefined>(n);
	const fixedNames = new Array<string | null | undefined>(n);
	const { prefixes, oneFolder } = destinationPrefixes(files);
	const status = new Array<BulkRenameRowStatus>(n);
	const proposed = new Array<string | null>(n);
	const message = new Array<string | undefined>(n);
	const position = new Int32Array(n);

	let active: number[] = [];
	for (let i = 0; i < n; i++) if (!waiting[i]) active.push(i);
	for (let pass = 0; pass < n + 2; pass++) {
		position.fill(1);
		for (let at = 0; at < active.length; at++) position[active[at]] = at + 1;
		const total = active.length;
		const destinations = new Map<string, number>();
		for (let i = 0; i < n; i++) {
			const file = files[i];
			message[i] = undefined;
			if (waiting[i]) {
				status[i] = 'loading';
				proposed[i] = null;
				message[i] = LOADING_MESSAGE;
				continue;
			}
			if (matches[i] === undefined) matches[i] = matchBulkRenameFile(file, compiled.compiled, options);
			const parts = matches[i];
			if (!parts) {
				status[i] = 'unchanged';
				proposed[i] = file.name;
				continue;
			}
			let name = numbered ? undefined : fixedNames[i];
			if (name === undefined) {
				name = renderBulkRenameName(parts, file, { index: position[i], total, metadata: metadata.get(file.path) });
				if (!numbered) fixedNames[i] = name;
			}
			proposed[i] = name;
			if (name === null) {
				status[i] = 'invalid';
				message[i] = MISSING_VALUE_MESSAGE;
			} else if (name === file.name) status[i] = 'unchanged';
			else {
				const broken = validateBulkRenameName(name, platform);
				if (broken) {
					status[i] = 'invalid';
					message[i] = broken;
					continue;
				}
				status[i] = 'changed';
				const path = oneFolder ? name : prefixes[i] + name;
				const key = windows ? path.toLowerCase() : path;
				const first = destinations.get(key);
				if (first === undefined) destinations.set(key, i);
				else {
					for (const j of [first, i]) {
						status[j] = 'invalid';
						message[j] = SAME_DESTINATION_MESSAGE;
					}
				}
			}
		}
		const next: number[] = [];
		for (let i = 0; i < n; i++) if (status[i] === 'changed') next.push(i);
		const stable = next.length === active.length && next.every((v, i) => v === active[i]);
		active = next;
		if (stable) break;
	}
	const rows = files.map((file, i): BulkRenamePreviewRow<F> =>
		message[i] === undefined ? { file, proposedName: proposed[i], status: status[i] } : { file, proposedName: proposed[i], status: status[i], message: message[i] }
	);
	return { rows, renameRows: rows.filter((r) => r.status === 'changed'), templateError: null, patternError: null };
}

/** The plan the core checks and runs: the changed rows, in row order. */
export const bulkRenamePaths = (rows: readonly BulkRenamePreviewRow[]): BulkRenamePath[] =>
	rows.filter((r) => r.status === 'changed').map((r) => ({ source: r.file.path, destination: bulkRenameDestination(r.file, r.proposedName!) }));
