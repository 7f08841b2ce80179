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
	type BulkRenameMatch,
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

/** True when a selected path lies inside another selected path. */
export function hasNestedBulkRenameSelection(paths: readonly string[]): boolean {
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

/** The text one match is replaced with; null when a variable's value is missing. */
export function renderReplacement(
	segments: readonly BulkRenameTemplateSegment[],
	match: BulkRenameMatch,
	groupCount: number,
	variable: (v: BulkRenameVariable) => string | null
): string | null {
	let out = '';
	for (const segment of segments) {
		if (segment.type === 'literal') out += expandCaptureReferences(segment.value, match, groupCount);
		else {
			const value = variable(segment.variable);
			if (value === null) return null;
			out += value;
		}
	}
	return out;
}

export type BulkRenameTransform = { kind: 'unchanged' } | { kind: 'missing' } | { kind: 'renamed'; name: string };

export function transformBulkRenameFile(
	file: BulkRenameFile,
	compiled: CompiledBulkRename,
	options: BulkRenameOptions,
	values: BulkRenameFileValues
): BulkRenameTransform {
	const whole = file.is_dir || options.includeExtension;
	const { stem, extension } = splitBulkRenameName(file.name, file.is_dir);
	const target = whole ? file.name : stem;
	const { regex, groupCount, segments } = compiled;
	// Each variable is read once per file, whatever the number of matches.
	const cache = new Map<BulkRenameVariable, string | null>();
	const variable = (v: BulkRenameVariable) => {
		if (!cache.has(v)) cache.set(v, variableText(v, file, values));
		return cache.get(v)!;
	};
	let matched = false;
	let missing = false;
	regex.lastIndex = 0;
	const replaced = target.replace(regex, (...args: unknown[]) => {
		matched = true;
		const hasNamed = typeof args[args.length - 1] === 'object' && args[args.length - 1] !== null;
		const named = hasNamed ? (args[args.length - 1] as Record<string, string | undefined>) : undefined;
		const groups = args.slice(1, 1 + groupCount) as (string | undefined)[];
		const text = renderReplacement(segments, { match: args[0] as string, groups, named }, groupCount, variable);
		if (text === null) {
			missing = true;
			return '';
		}
		return text;
	});
	if (missing) return { kind: 'missing' };
	if (!matched) return { kind: 'unchanged' };
	return { kind: 'renamed', name: whole || extension === '' ? replaced : `${replaced}.${extension}` };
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
	const transforms = new Array<BulkRenameTransform | undefined>(files.length);
	const transform = (i: number, index: number, total: number) => {
		if (!numbered && transforms[i]) return transforms[i]!;
		const result = transformBulkRenameFile(files[i], compiled.compiled, options, { index, total, metadata: metadata.get(files[i].path) });
		if (!numbered) transforms[i] = result;
		return result;
	};

	let active: number[] = [];
	for (let i = 0; i < files.length; i++) if (!loading.has(files[i].path)) active.push(i);
	let rows: BulkRenamePreviewRow<F>[] = [];
	for (let pass = 0; pass < files.length + 2; pass++) {
		const position = new Int32Array(files.length).fill(1);
		active.forEach((fileIndex, at) => (position[fileIndex] = at + 1));
		const total = active.length;
		rows = files.map((file, i): BulkRenamePreviewRow<F> => {
			if (loading.has(file.path)) return { file, proposedName: null, status: 'loading', message: LOADING_MESSAGE };
			const result = transform(i, position[i], total);
			if (result.kind === 'missing') return { file, proposedName: null, status: 'invalid', message: MISSING_VALUE_MESSAGE };
			if (result.kind === 'unchanged' || result.name === file.name) return { file, proposedName: file.name, status: 'unchanged' };
			const broken = validateBulkRenameName(result.name, platform);
			if (broken) return { file, proposedName: result.name, status: 'invalid', message: broken };
			return { file, proposedName: result.name, status: 'changed' };
		});
		const byDestination = new Map<string, number[]>();
		rows.forEach((row, i) => {
			if (row.status !== 'changed') return;
			const destination = bulkRenameDestination(row.file, row.proposedName!);
			const key = windows ? destination.toLowerCase() : destination;
			const same = byDestination.get(key);
			if (same) same.push(i);
			else byDestination.set(key, [i]);
		});
		for (const same of byDestination.values()) {
			if (same.length < 2) continue;
			for (const i of same) rows[i] = { ...rows[i], status: 'invalid', message: SAME_DESTINATION_MESSAGE };
		}
		const next: number[] = [];
		rows.forEach((row, i) => row.status === 'changed' && next.push(i));
		const stable = next.length === active.length && next.every((v, i) => v === active[i]);
		active = next;
		if (stable) break;
	}
	return { rows, renameRows: rows.filter((r) => r.status === 'changed'), templateError: null, patternError: null };
}

/** The plan the core checks and runs: the changed rows, in row order. */
export const bulkRenamePaths = (rows: readonly BulkRenamePreviewRow[]): BulkRenamePath[] =>
	rows.filter((r) => r.status === 'changed').map((r) => ({ source: r.file.path, destination: bulkRenameDestination(r.file, r.proposedName!) }));
