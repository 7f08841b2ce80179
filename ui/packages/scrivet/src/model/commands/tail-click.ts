import type { EditorDocument } from '../types';
import { isDisplayEmpty } from '../display-plain';
import { buildEmptyParagraphInsertTransaction } from '../transactions/block-operations';
import type { BuiltTransaction } from '../transactions/editor-transaction';
import type { FocusOutcome } from '../../editor/focus-outcome';

export type TailClickZone =
	| { kind: 'focus'; focus: FocusOutcome }
	| { kind: 'insert'; built: Extract<BuiltTransaction, { ok: true }>; focus: FocusOutcome; dirtyTopLevelIndex: number }
	| { kind: 'error'; error: string };

/** A click below the last block: focus its trailing empty paragraph, or add one. */
export function resolveEditorTailClickZone(source: string, doc: EditorDocument): TailClickZone {
	const n = doc.blocks.length;
	if (n === 0) return { kind: 'error', error: 'No blocks.' };
	const last = doc.blocks[n - 1];
	if (isDisplayEmpty(last)) return { kind: 'focus', focus: { mode: 'blockId', blockId: last.id, plain: { start: 0, end: 0 } } };
	const built = buildEmptyParagraphInsertTransaction(source, doc, n - 1, 'after', `tail-click:${last.id}`);
	if (!built.ok) return { kind: 'error', error: built.error };
	return { kind: 'insert', built, focus: { mode: 'siblingOffset', anchorBlockId: last.id, offset: 1, plain: { start: 0, end: 0 } }, dirtyTopLevelIndex: n - 1 };
}
