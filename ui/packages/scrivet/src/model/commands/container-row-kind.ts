// A row of a quote, callout or toggle body that changes kind in place (a Markdown shortcut, "Turn into").
import type { EditorBlock, EditorDocument } from '../types';
import { isSourceAnchored } from '../types';
import type { BlockLocation } from '../tree';
import { LISTS_APART_COMMENT } from '../lists-apart';
import type { PlainRange } from '../../editor/focus-outcome';
import { replaceBlockByIdTransaction } from '../transactions/block-operations';
import { applyEditorTransaction, type BuiltTransaction } from '../transactions/editor-transaction';

/**
 * Replaces the row at `loc` by `rep`, the caret at `plain` in it. A row a line apart from a list above
 * that becomes a list item starts a list of its own, as the body reader reads it (the writer then sets
 * it apart for other readers too); the caret goes to the row's line, past what is written before it.
 */
export function replaceContainerRow(source: string, doc: EditorDocument, loc: BlockLocation, rep: EditorBlock, plain: PlainRange): BuiltTransaction {
	const b = loc.block;
	const prev = loc.siblings[loc.index - 1];
	let next = rep;
	if (rep.type === 'listItem' && prev?.type === 'listItem' && isSourceAnchored(prev) && isSourceAnchored(b) && /[\r\n]/.test(source.slice(prev.sourceRange.end, b.sourceRange.start))) {
		next = { ...rep, data: { ...rep.data, startsList: true } };
	}
	const built = replaceBlockByIdTransaction(source, doc, b.id, next, { mode: 'sourceOffset', offset: b.sourceRange.start, plain });
	if (!built.ok || rep.type !== 'listItem') return built;
	const after = applyEditorTransaction(source, built.transaction).source;
	return { ...built, focus: { mode: 'sourceOffset', offset: lineStartPastListsApart(after, b.sourceRange.start), plain } };
}

/** The start of the first line from `offset` on that is neither blank nor the lists' comment, once the container markers are set aside. */
function lineStartPastListsApart(text: string, offset: number): number {
	let at = offset;
	while (at < text.length) {
		const nl = text.indexOf('\n', at);
		const end = nl < 0 ? text.length : nl;
		const body = text.slice(at, end).replace(/\r$/, '').replace(/^[ \t>]*/, '');
		if (body.trim() !== '' && body.trim() !== LISTS_APART_COMMENT) return at;
		if (nl < 0) break;
		at = nl + 1;
	}
	return offset;
}
