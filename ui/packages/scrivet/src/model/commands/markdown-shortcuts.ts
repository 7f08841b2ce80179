// A typed line start that turns a paragraph or heading into a heading or list item.
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import { findBlockLocation } from '../tree';
import { canNestUnder } from '../nesting';
import { readDocument } from '../../reparse/coordinator';
import { serializeEditorBlock, normalizeBlockSliceReplacement } from '../../writer/serialize';
import { listsApartLead, listsApartTrail } from '../lists-apart';
import { blockquoteDisplayPlain, listItemDisplayPlain, headingDisplayPlain } from '../display-plain';
import { replaceContainerRow } from './container-row-kind';
import { caret, fail, replaceSlice, type BuiltTransaction } from '../transactions/editor-transaction';

const BOX = '\\[([ xX/>])\\]';

/** The complete shortcuts: a marker followed by whitespace (and text). */
export function paragraphShortcutMarkdown(line: string): string | null {
	if (/[\r\n]/.test(line)) return null;
	let m = /^(#{1,6})\s+(\S.*)$/.exec(line);
	if (m) return `${m[1]} ${m[2].trimEnd()}`;
	m = new RegExp(`^-\\s+${BOX}\\s*$`).exec(line);
	if (m) return `- [${m[1]}] `;
	m = new RegExp(`^-\\s+${BOX}\\s+(.*)$`).exec(line);
	if (m) return `- [${m[1]}] ${m[2].trimEnd()}`;
	m = /^([-*+])\s+$/.exec(line);
	if (m) return `${m[1]} `;
	m = /^([-*+])\s+(.*)$/.exec(line);
	if (m && !m[2].trimStart().startsWith('[')) return `${m[1]} ${m[2].trimEnd()}`;
	m = /^(\d+)\.\s+(.*)$/.exec(line);
	if (m) return `${m[1]}. ${m[2].trimEnd()}`;
	return null;
}

export function markerOnlyListShortcutMarkdown(line: string): string | null {
	let m = new RegExp(`^-\\s+${BOX}$`).exec(line);
	if (m) return `- [${m[1]}] `;
	m = /^([-*+])$/.exec(line);
	if (m) return `${m[1]} `;
	m = /^(\d+)\.$/.exec(line);
	return m ? `${m[1]}. ` : null;
}

export function markerOnlyHeadingShortcutMarkdown(line: string): string | null {
	return /^#{1,6}$/.test(line) ? `${line} ` : null;
}

export function shortcutMarkdownFor(kind: EditorBlock['type'], line: string, markerOnly: boolean): string | null {
	if (/[\r\n]/.test(line)) return null;
	if (kind === 'paragraph') {
		return paragraphShortcutMarkdown(line) ?? (markerOnly ? markerOnlyListShortcutMarkdown(line) ?? markerOnlyHeadingShortcutMarkdown(line) : null);
	}
	if (kind === 'heading') return paragraphShortcutMarkdown(line) ?? (markerOnly ? markerOnlyHeadingShortcutMarkdown(line) : null);
	return null;
}

/**
 * A row of a quote right after a list in it: a list line typed there starts a list of its own at once
 * (elsewhere in a quote a row's text is read as a list when the note is read again).
 */
export function isQuoteRowAfterList(loc: { block: EditorBlock; parent: EditorBlock | null; siblings: EditorBlock[]; index: number }, source: string): boolean {
	if (loc.block.type !== 'blockquote' || loc.block.children?.length || loc.parent?.type !== 'blockquote') return false;
	// Empty rows between are blank lines to other readers.
	let k = loc.index - 1;
	while (k >= 0 && loc.siblings[k].type === 'blockquote' && !loc.siblings[k].children?.length && blockquoteDisplayPlain(loc.siblings[k], source).trim() === '') k--;
	return k >= 0 && loc.siblings[k].type === 'listItem';
}

function quoteRowListMarkdown(line: string, markerOnly: boolean): string | null {
	const md = shortcutMarkdownFor('paragraph', line, markerOnly);
	return md !== null && !md.startsWith('#') ? md : null;
}

/** Space or Enter without modifiers in a paragraph or heading surface: whether a shortcut would apply. */
export function isStructuralMarkdownShortcutTrigger(kind: EditorBlock['type'], line: string, allowMarkerOnly = true): boolean {
	return shortcutMarkdownFor(kind, line, allowMarkerOnly) !== null;
}

export interface ShortcutOptions {
	markerOnly?: boolean;
	/** A heading's text when its typing session began: hashes typed before it do not change the level. */
	sessionTitle?: string | null;
}

export function applyStructuralMarkdownShortcutById(source: string, doc: EditorDocument, blockId: string, plainText: string, options: ShortcutOptions = {}): BuiltTransaction {
	const loc = findBlockLocation(doc.blocks, blockId);
	if (!loc) return fail('Block not found.');
	const b = loc.block;
	const row = isQuoteRowAfterList(loc, source);
	if (b.type !== 'paragraph' && b.type !== 'heading' && !row) return fail('Unsupported block type for shortcut.');
	if (!isSourceAnchored(b)) return fail('Block is not editable.');
	const md = row ? quoteRowListMarkdown(plainText, options.markerOnly ?? true) : shortcutMarkdownFor(b.type, plainText, options.markerOnly ?? true);
	if (md === null) return fail('No shortcut applied.');
	const read = readDocument(md).blocks[0];
	const target = md.startsWith('#') ? 'heading' : 'listItem';
	if (b.type === 'heading' && target === 'heading' && options.sessionTitle != null && md.replace(/^#+ /, '').trimEnd() === options.sessionTitle) {
		return fail('No shortcut applied.');
	}
	if (!canNestUnder(loc.parent ? loc.parent.type : null, target)) return fail(`${target} not allowed under current parent.`);
	if (!read || read.type !== target) return fail('Shortcut replacement could not be parsed.');
	const next: EditorBlock = { ...read, id: b.id, sourceRange: { ...b.sourceRange } };
	if (b.children?.length) next.children = b.children;
	else delete next.children;
	const at = target === 'heading' ? headingDisplayPlain(read).length : listItemDisplayPlain(read, md).trimEnd().length;
	// The row changes kind, so after the reparse it is found by its place, not its id.
	const focus = { mode: 'sourceOffset' as const, offset: b.sourceRange.start, plain: { start: at, end: at } };
	if (loc.parent) return replaceContainerRow(source, doc, loc, next, focus.plain);
	const { start, end } = b.sourceRange;
	const text = next.children ? serializeEditorBlock(next, md) : md;
	const lead = listsApartLead(source, doc, loc.topLevelIndex, text);
	const written = lead + normalizeBlockSliceReplacement(source, start, end, text + listsApartTrail(source, doc, loc.topLevelIndex, text));
	return {
		ok: true,
		transaction: { id: `markdown-shortcut:${blockId}`, operations: [replaceSlice(start, end, written)], selection: caret(start + lead.length + text.length) },
		focus: { ...focus, offset: start + lead.length },
		dirtyTopLevelIndices: [loc.topLevelIndex]
	};
}
