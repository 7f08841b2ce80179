// Replacement templates of the bulk rename: literal text, "{{…}}" variables with modifiers, and
// the capture references of the literal parts.

export type BulkRenameModifier = { type: 'lower' } | { type: 'upper' } | { type: 'trim' } | { type: 'pad'; width: number };

export type BulkRenameFileKey = 'currentName' | 'stem' | 'extension' | 'parentName' | 'index' | 'total';
export type BulkRenameShortMetadataKey = 'size' | 'created' | 'modified';

export type BulkRenameVariable =
	| { type: 'file'; key: BulkRenameFileKey; modifiers: BulkRenameModifier[] }
	| { type: 'metadata'; providerId: string; fieldKey: string; modifiers: BulkRenameModifier[]; shortKey?: BulkRenameShortMetadataKey };

export type BulkRenameTemplateSegment = { type: 'literal'; value: string } | { type: 'variable'; variable: BulkRenameVariable };

export interface BulkRenameMetadataRef {
	providerId: string;
	fieldKey: string;
}

export type ParsedBulkRenameTemplate =
	| { ok: true; segments: BulkRenameTemplateSegment[]; metadataVariables: BulkRenameMetadataRef[] }
	| { ok: false; error: string };

export const BASE_METADATA_PROVIDER = 'quorex.metadata.base';

const FILE_KEYS: readonly BulkRenameFileKey[] = ['currentName', 'stem', 'extension', 'parentName', 'index', 'total'];
const SHORT_METADATA_KEYS: readonly BulkRenameShortMetadataKey[] = ['size', 'created', 'modified'];
const QUOTED_METADATA = /^file\.metadata\["([^"\\]*)"\]\["([^"\\]*)"\]$/;

/** The metadata values' key: provider id, NUL, field key. */
export const metadataVariableKey = (ref: BulkRenameMetadataRef) => `${ref.providerId}\0${ref.fieldKey}`;

class TemplateError extends Error {}

/** Splits at "|" outside double quotes; every part trimmed. */
function splitParts(content: string): string[] {
	const parts: string[] = [];
	let quoted = false;
	let start = 0;
	for (let i = 0; i < content.length; i++) {
		const c = content[i];
		if (c === '"') quoted = !quoted;
		else if (c === '|' && !quoted) {
			parts.push(content.slice(start, i).trim());
			start = i + 1;
		}
	}
	if (quoted) throw new TemplateError('Unterminated quote in variable');
	parts.push(content.slice(start).trim());
	return parts;
}

function parseModifier(text: string): BulkRenameModifier {
	if (text === '') throw new TemplateError('Empty modifier');
	if (text === 'lower' || text === 'upper' || text === 'trim') return { type: text };
	const pad = /^pad:(\d+)$/.exec(text);
	if (pad) {
		const width = Number(pad[1]);
		if (width < 1 || width > 100) throw new TemplateError('pad width must be between 1 and 100');
		return { type: 'pad', width };
	}
	throw new TemplateError(`Unknown variable modifier "${text}"`);
}

function parseVariable(content: string): BulkRenameVariable {
	const [path, ...rest] = splitParts(content);
	const modifiers = rest.map(parseModifier);
	if (path.startsWith('file.metadata.')) {
		const key = path.slice('file.metadata.'.length) as BulkRenameShortMetadataKey;
		if (SHORT_METADATA_KEYS.includes(key)) return { type: 'metadata', providerId: BASE_METADATA_PROVIDER, fieldKey: key, modifiers, shortKey: key };
	} else if (path.startsWith('file.')) {
		const key = path.slice('file.'.length) as BulkRenameFileKey;
		if (FILE_KEYS.includes(key)) return { type: 'file', key, modifiers };
	}
	const quoted = QUOTED_METADATA.exec(path);
	if (quoted) return { type: 'metadata', providerId: quoted[1], fieldKey: quoted[2], modifiers };
	throw new TemplateError(`Unknown variable "${path}"`);
}

export function parseBulkRenameTemplate(template: string): ParsedBulkRenameTemplate {
	const segments: BulkRenameTemplateSegment[] = [];
	const metadata = new Map<string, BulkRenameMetadataRef>();
	let literal = '';
	const flush = () => {
		if (literal !== '') segments.push({ type: 'literal', value: literal });
		literal = '';
	};
	try {
		let i = 0;
		while (i < template.length) {
			if (template.startsWith('\\{{', i)) {
				literal += '{{';
				i += 3;
			} else if (template.startsWith('{{', i)) {
				const end = template.indexOf('}}', i + 2);
				if (end < 0) throw new TemplateError('Unclosed variable token');
				const content = template.slice(i + 2, end).trim();
				if (content === '') throw new TemplateError('Empty variable token');
				const variable = parseVariable(content);
				flush();
				segments.push({ type: 'variable', variable });
				if (variable.type === 'metadata') {
					const ref = { providerId: variable.providerId, fieldKey: variable.fieldKey };
					metadata.set(metadataVariableKey(ref), ref);
				}
				i = end + 2;
			} else {
				literal += template[i];
				i++;
			}
		}
	} catch (err) {
		if (err instanceof TemplateError) return { ok: false, error: err.message };
		throw err;
	}
	flush();
	return { ok: true, segments, metadataVariables: [...metadata.values()] };
}

/** True when the template numbers files, so its output depends on which files are renamed. */
export const usesIndexOrTotal = (segments: readonly BulkRenameTemplateSegment[]) =>
	segments.some((s) => s.type === 'variable' && s.variable.type === 'file' && (s.variable.key === 'index' || s.variable.key === 'total'));

const PAD_NUMBER = /^([+-]?)(\d+(?:\.\d+)?)$/;

/** The value after the modifiers, or null when it is missing (pad of a value that is no number). */
export function applyBulkRenameModifiers(value: string, modifiers: readonly BulkRenameModifier[]): string | null {
	let out = value;
	for (const m of modifiers) {
		if (m.type === 'lower') out = out.toLowerCase();
		else if (m.type === 'upper') out = out.toUpperCase();
		else if (m.type === 'trim') out = out.trim();
		else {
			const number = PAD_NUMBER.exec(out);
			if (!number) return null;
			const [, sign, digits] = number;
			out = sign + digits.padStart(m.width - sign.length, '0');
		}
	}
	return out;
}

/** A metadata value as template text; null when missing. */
export function canonicalBulkRenameValue(value: unknown): string | null {
	if (value === undefined || value === null || value === '') return null;
	if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value.toISOString().slice(0, 10);
	if (typeof value === 'number') return Number.isFinite(value) ? String(value) : null;
	if (typeof value === 'boolean') return value ? 'true' : 'false';
	if (typeof value === 'string') return value;
	if (Array.isArray(value)) {
		const items = value.map(canonicalBulkRenameValue);
		return items.some((v) => v === null) ? null : items.join(', ');
	}
	return null;
}

/** The capture groups a compiled expression has. */
export function captureGroupCount(regex: RegExp): number {
	return new RegExp(`${regex.source}|`, regex.flags.replace(/[gy]/g, '')).exec('')!.length - 1;
}

/** One match as `RegExp.prototype.exec` gives it: the whole match at 0, the groups after it. */
export interface BulkRenameMatch {
	readonly [index: number]: string | undefined;
	readonly groups?: Record<string, string | undefined>;
}

/** A literal with "$$", "$&", "$<name>" and "$n"/"$nn" expanded; other references stay as written. */
export function expandCaptureReferences(text: string, m: BulkRenameMatch, groupCount: number): string {
	if (!text.includes('$')) return text;
	let out = '';
	let i = 0;
	while (i < text.length) {
		const c = text[i];
		if (c !== '$' || i + 1 >= text.length) {
			out += c;
			i++;
			continue;
		}
		const next = text[i + 1];
		if (next === '$') {
			out += '$';
			i += 2;
		} else if (next === '&') {
			out += m[0] ?? '';
			i += 2;
		} else if (next === '<') {
			const close = text.indexOf('>', i + 2);
			const name = close < 0 ? '' : text.slice(i + 2, close);
			if (close >= 0 && m.groups && Object.hasOwn(m.groups, name)) {
				out += m.groups[name] ?? '';
				i = close + 1;
			} else {
				out += c;
				i++;
			}
		} else if (next >= '0' && next <= '9') {
			const two = i + 2 < text.length && text[i + 2] >= '0' && text[i + 2] <= '9' ? Number(text.slice(i + 1, i + 3)) : -1;
			const one = Number(next);
			if (two >= 1 && two <= groupCount) {
				out += m[two] ?? '';
				i += 3;
			} else if (one >= 1 && one <= groupCount) {
				out += m[one] ?? '';
				i += 2;
			} else {
				out += c;
				i++;
			}
		} else {
			out += c;
			i++;
		}
	}
	return out;
}
