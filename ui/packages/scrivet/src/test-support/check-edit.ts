// One checker for every edit case: bytes outside the replaced span kept, the re-read blocks, the focus, the failure.
import { expect } from 'vitest';
import type { EditorBlock, EditorDocument } from '../model/types';
import { readDocument, ReparseCoordinator } from '../reparse/coordinator';
import { applyEditorTransaction, type BuiltTransaction, type SourceEditResult } from '../model/transactions/editor-transaction';
import { blockDisplayPlain } from '../model/display-plain';
import type { FocusOutcome } from '../editor/focus-outcome';

export interface EditExpectation {
	/** Kinds and display texts of the re-read tree, depth first, as "kind:text" (children indented by two spaces per level). */
	tree?: string[];
	/** The exact new source. */
	source?: string;
	/** Old source offsets that bound every changed byte. */
	within?: [number, number];
	/** Ids of the old tree that the new tree keeps (by the reparse's identity matching). */
	keptIds?: string[];
	focus?: Partial<FocusOutcome> & { plain?: { start: number; end: number } };
	caret?: number;
	error?: string;
	reason?: 'no-change';
}

export function outline(blocks: EditorBlock[], source: string, depth = 0): string[] {
	const out: string[] = [];
	for (const b of blocks) {
		out.push(`${'  '.repeat(depth)}${b.type}:${blockDisplayPlain(b, source)}`);
		if (b.children) out.push(...outline(b.children, source, depth + 1));
	}
	return out;
}

/** A document read the way the editor holds it (ids kept by the coordinator). */
export function editorDoc(source: string): { doc: EditorDocument; coordinator: ReparseCoordinator } {
	const coordinator = new ReparseCoordinator();
	const doc = coordinator.reparse(source);
	return { doc, coordinator };
}

function allIds(blocks: EditorBlock[], out: string[] = []): string[] {
	for (const b of blocks) {
		out.push(b.id);
		if (b.children) allIds(b.children, out);
	}
	return out;
}

export function checkEdit(
	before: string,
	result: SourceEditResult | BuiltTransaction,
	want: EditExpectation,
	coordinator?: ReparseCoordinator
): { source: string; doc: EditorDocument } {
	if (want.error !== undefined) {
		expect(result.ok, 'the edit fails').toBe(false);
		if (!result.ok) {
			expect(result.error).toBe(want.error);
			if (want.reason) expect(result.reason).toBe(want.reason);
		}
		return { source: before, doc: readDocument(before) };
	}
	if (!result.ok) throw new Error(`edit failed: ${result.error}`);
	let after: string;
	let focus: FocusOutcome | undefined;
	let caretAt: number;
	if ('transaction' in result) {
		const applied = applyEditorTransaction(before, result.transaction);
		after = applied.source;
		caretAt = applied.selection.focus;
		focus = result.focus;
	} else {
		after = result.source;
		caretAt = result.selection.focus;
		focus = result.focusAfter;
	}
	if (want.source !== undefined) expect(after).toBe(want.source);
	if (want.within) {
		const [lo, hi] = want.within;
		expect(after.slice(0, lo), 'bytes before the span').toBe(before.slice(0, lo));
		expect(after.slice(after.length - (before.length - hi)), 'bytes after the span').toBe(before.slice(hi));
	}
	const doc = coordinator ? coordinator.reparse(after) : readDocument(after);
	if (want.tree) expect(outline(doc.blocks, after)).toEqual(want.tree);
	if (want.keptIds) {
		const ids = new Set(allIds(doc.blocks));
		for (const id of want.keptIds) expect(ids.has(id), `keeps ${id}`).toBe(true);
	}
	if (want.caret !== undefined) expect(caretAt).toBe(want.caret);
	if (want.focus) expect(focus).toMatchObject(want.focus);
	return { source: after, doc };
}
