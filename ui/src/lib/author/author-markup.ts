// Text edits of interface component files: the help-spot and tutorial-target markers.
import type { AuthorSourceLoc } from './author-types';

export const HELP_ATTACHMENT_MODULE = '$lib/help/help-attachment';
export const HELP_IMPORT = `import { helpById } from '${HELP_ATTACHMENT_MODULE}';`;
const OLD_LOOKUP_MODULE = '$lib/help/load-help-spots';

export interface HelpSpotMarkup {
	id: string;
	hostFile: string;
	tourTargetId?: string;
	sourceLoc?: AuthorSourceLoc;
}

export interface TourTargetMarkup {
	id: string;
	sourceLoc?: AuthorSourceLoc;
}

const escapeRe = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const quoted = (id: string) => `['"]${escapeRe(id)}['"]`;

const helpAttribute = (id: string) => `data-help-id="${id}"`;
const helpAttachment = (id: string) => `{@attach helpById('${id}')}`;
const helpMarkup = (id: string) => `${helpAttribute(id)} ${helpAttachment(id)}`;

// Any attachment that names helpById with the id, also behind a condition.
const currentAttachmentRe = (id: string) => new RegExp(`\\{@attach\\b[^{}]*?\\bhelpById\\(\\s*${quoted(id)}\\s*\\)[^{}]*\\}`, 'g');
// The older form: the content looked up by id and handed to `help`.
const oldAttachmentRe = (id: string) =>
	new RegExp(`\\{@attach\\s+help\\(\\s*getHelpSpotContent\\(\\s*${quoted(id)}\\s*\\)\\s*\\)\\s*\\}`, 'g');
const helpAttributeRe = (id: string) => new RegExp(`data-help-id=(?:${quoted(id)}|\\{[^{}]*?${quoted(id)}[^{}]*\\})`, 'g');
const tourAttributeRe = (id: string) => new RegExp(`data-tour=${quoted(id)}`, 'g');

/** The offset of a 1-based line and column, or null when the line is beyond the file. */
export function offsetOf(source: string, loc: AuthorSourceLoc): number | null {
	if (loc.line < 1 || loc.column < 1) return null;
	let offset = 0;
	for (let line = 1; line < loc.line; line++) {
		const next = source.indexOf('\n', offset);
		if (next < 0) return null;
		offset = next + 1;
	}
	const end = source.indexOf('\n', offset);
	const lineEnd = end < 0 ? source.length : end;
	const at = offset + loc.column - 1;
	return at < lineEnd ? at : null;
}

/** Whether the location holds "<" and at least one tag-name character after it. */
export function pointsAtOpeningTag(source: string, loc: AuthorSourceLoc | undefined): number | null {
	if (!loc) return null;
	const at = offsetOf(source, loc);
	if (at === null || source[at] !== '<' || !/[A-Za-z0-9:_-]/.test(source[at + 1] ?? '')) return null;
	return at;
}

const tagNameEnd = (source: string, tagStart: number) => {
	let i = tagStart + 1;
	while (i < source.length && /[A-Za-z0-9:_.-]/.test(source[i])) i++;
	return i;
};

/** The offset of the ">" (or "/>") that closes the opening tag at `tagStart`, past quotes and braces. */
function tagCloseOffset(source: string, tagStart: number): number | null {
	let depth = 0;
	let quote: string | null = null;
	for (let i = tagNameEnd(source, tagStart); i < source.length; i++) {
		const c = source[i];
		if (quote) {
			if (c === quote) quote = null;
		} else if (depth > 0) {
			if (c === '{') depth++;
			else if (c === '}') depth--;
			else if (c === '"' || c === "'" || c === '`') quote = c;
		} else if (c === '{') depth++;
		else if (c === '"' || c === "'") quote = c;
		else if (c === '>') return source[i - 1] === '/' ? i - 1 : i;
	}
	return null;
}

interface Line {
	start: number;
	text: string;
}

/** The markup's lines: those outside the script and style blocks. */
function markupLines(source: string): Line[] {
	const lines: Line[] = [];
	let offset = 0;
	let inBlock: string | null = null;
	for (const text of source.split('\n')) {
		const trimmed = text.trimStart();
		if (inBlock) {
			if (trimmed.includes(`</${inBlock}`)) inBlock = null;
		} else {
			const block = /^<(script|style)\b/.exec(trimmed);
			if (block) {
				if (!trimmed.includes(`</${block[1]}`)) inBlock = block[1];
			} else {
				lines.push({ start: offset, text });
			}
		}
		offset += text.length + 1;
	}
	return lines;
}

const indentOf = (source: string, offset: number) => {
	const lineStart = source.lastIndexOf('\n', offset - 1) + 1;
	return /^[ \t]*/.exec(source.slice(lineStart))![0];
};

/** Puts `markup` on a new line before the closing ">" of the opening tag at `tagStart`. */
function insertBeforeTagClose(source: string, tagStart: number, markup: string): string | null {
	const close = tagCloseOffset(source, tagStart);
	if (close === null) return null;
	let end = close;
	while (end > tagStart && /\s/.test(source[end - 1])) end--;
	const tagIndent = indentOf(source, tagStart);
	const gap = source.slice(end, close);
	const tail = gap.includes('\n') ? `\n${tagIndent}` : '';
	return `${source.slice(0, end)}\n${tagIndent}\t${markup}${tail}${source.slice(close)}`;
}

const insertAfterTagName = (source: string, tagStart: number, markup: string) => {
	const at = tagNameEnd(source, tagStart);
	return `${source.slice(0, at)} ${markup}${source.slice(at)}`;
};

/** The best opening tag for a spot without a source location, or null. */
function bestOpeningTag(source: string, spot: HelpSpotMarkup): number | null {
	if (spot.tourTargetId) {
		const target = tourAttributeRe(spot.tourTargetId).exec(source);
		if (target) {
			const start = source.lastIndexOf('<', target.index);
			if (start >= 0) return start;
		}
	}
	const lines = markupLines(source);
	for (const line of lines) {
		const t = line.text.trimStart();
		if (t.startsWith('<!--') || t.startsWith('//')) continue;
		if (line.text.includes('<') && line.text.includes('{@attach') && line.text.includes('>') && !line.text.includes('data-help-id')) {
			const start = line.text.search(/<[A-Za-z]/);
			if (start >= 0) return line.start + start;
		}
	}
	for (const line of lines) {
		const t = line.text.trimStart();
		if (t.startsWith('<') && !t.startsWith('</') && !t.startsWith('<!--')) return line.start + line.text.length - t.length;
	}
	return null;
}

/** Removes a matched token; a line left empty goes with it, else the blank before it. */
function removeMatches(source: string, re: RegExp): string {
	let out = source;
	for (;;) {
		re.lastIndex = 0;
		const m = re.exec(out);
		if (!m) return out;
		let start = m.index;
		let end = m.index + m[0].length;
		const lineStart = out.lastIndexOf('\n', start - 1) + 1;
		const lineEndAt = out.indexOf('\n', end);
		const lineEnd = lineEndAt < 0 ? out.length : lineEndAt;
		if (out.slice(lineStart, start).trim() === '' && out.slice(end, lineEnd).trim() === '') {
			start = lineStart > 0 ? lineStart - 1 : lineStart;
			end = lineStart > 0 ? lineEnd : Math.min(lineEnd + 1, out.length);
		} else {
			while (start > lineStart && /[ \t]/.test(out[start - 1])) start--;
			if (start === lineStart) while (end < lineEnd && /[ \t]/.test(out[end])) end++;
		}
		out = out.slice(0, start) + out.slice(end);
	}
}

/** Drops one name from the named imports of a module; the import goes when none is left. */
function dropImportName(source: string, module: string, name: string): string {
	const re = new RegExp(`^([ \\t]*)import\\s*\\{([^}]*)\\}\\s*from\\s*['"]${escapeRe(module)}['"];?[ \\t]*\\n?`, 'm');
	const m = re.exec(source);
	if (!m) return source;
	const names = m[2].split(',').map((n) => n.trim()).filter(Boolean);
	if (!names.includes(name)) return source;
	const rest = names.filter((n) => n !== name);
	const replacement = rest.length ? `${m[1]}import { ${rest.join(', ')} } from '${module}';\n` : '';
	return source.slice(0, m.index) + replacement + source.slice(m.index + m[0].length);
}

const importsHelpById = (source: string) => /import\s*\{[^}]*\bhelpById\b[^}]*\}\s*from/.test(source);
const usesHelpAttachment = (source: string) => /\bhelpById\(|\{@attach\s+help\(/.test(source);

/** Adds the import at the end of the component's script, or a script holding it. */
function ensureHelpImport(source: string): string {
	if (importsHelpById(source)) return source;
	const script = /<script\b(?![^>]*\bcontext=["']module["'])(?![^>]*\bmodule\b)[^>]*>/.exec(source);
	if (!script) return `<script lang="ts">\n\t${HELP_IMPORT}\n</script>\n\n${source}`;
	const close = source.indexOf('</script>', script.index);
	if (close < 0) return source;
	let end = close;
	while (end > 0 && /[ \t]/.test(source[end - 1])) end--;
	const before = source.slice(0, end);
	const lead = before.endsWith('\n') ? '' : '\n';
	return `${before}${lead}\t${HELP_IMPORT}\n${source.slice(end)}`;
}

/** The older imports go once nothing uses them. */
function replaceOldImports(source: string): string {
	let out = source;
	if (!/\bgetHelpSpotContent\(/.test(out)) out = dropImportName(out, OLD_LOOKUP_MODULE, 'getHelpSpotContent');
	if (!/\bhelp\(/.test(out)) out = dropImportName(out, HELP_ATTACHMENT_MODULE, 'help');
	return out;
}

/** Whether the opening tag around `offset` names the id in its data-help-id. */
function tagHasHelpAttribute(source: string, offset: number, id: string): boolean {
	const tagStart = source.lastIndexOf('<', offset);
	return tagStart >= 0 && helpAttributeRe(id).test(source.slice(tagStart, offset));
}

/** The component with the spot's attribute, attachment and import in their current form. */
export function addHelpSpotMarkup(source: string, spot: HelpSpotMarkup): string {
	let out = source.replace(oldAttachmentRe(spot.id), helpAttachment(spot.id));
	const attached = currentAttachmentRe(spot.id);
	if (!attached.test(out)) {
		const atLoc = pointsAtOpeningTag(out, spot.sourceLoc);
		let inserted: string | null = null;
		if (atLoc !== null) {
			inserted = insertAfterTagName(out, atLoc, helpMarkup(spot.id));
		} else {
			const best = bestOpeningTag(out, spot);
			if (best !== null) inserted = insertBeforeTagClose(out, best, helpMarkup(spot.id));
		}
		if (inserted === null) throw new Error(`Could not find an insertion point in ${spot.hostFile} for help spot ${spot.id}`);
		out = inserted;
	}
	attached.lastIndex = 0;
	const m = currentAttachmentRe(spot.id).exec(out)!;
	if (!tagHasHelpAttribute(out, m.index, spot.id)) out = `${out.slice(0, m.index)}${helpAttribute(spot.id)} ${out.slice(m.index)}`;
	return replaceOldImports(ensureHelpImport(out));
}

/** The component without the spot's attribute and attachments; the import goes with the last one. */
export function removeHelpSpotMarkup(source: string, id: string): string {
	let out = removeMatches(source, helpAttributeRe(id));
	out = removeMatches(out, currentAttachmentRe(id));
	out = removeMatches(out, oldAttachmentRe(id));
	if (!usesHelpAttachment(out)) {
		out = dropImportName(out, HELP_ATTACHMENT_MODULE, 'helpById');
		out = dropImportName(out, 'brenmoor-ui', 'helpById');
	}
	return replaceOldImports(out);
}

/** The component with `data-tour="<id>"` on the element at the location or the first opening tag. */
export function addTourTargetMarkup(source: string, target: TourTargetMarkup): string {
	if (source.includes(`data-tour="${target.id}"`)) return source;
	const attribute = `data-tour="${target.id}"`;
	const atLoc = pointsAtOpeningTag(source, target.sourceLoc);
	if (atLoc !== null) return insertAfterTagName(source, atLoc, attribute);
	for (const line of markupLines(source)) {
		const t = line.text.trimStart();
		if (t.startsWith('<') && !t.startsWith('</') && !t.startsWith('<!--')) {
			return insertAfterTagName(source, line.start + line.text.length - t.length, attribute);
		}
	}
	throw new Error(`Could not find an open tag for data-tour="${target.id}"`);
}

export function removeTourTargetMarkup(source: string, id: string): string {
	return removeMatches(source, tourAttributeRe(id));
}
