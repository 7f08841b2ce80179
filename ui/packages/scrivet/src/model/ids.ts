import type { EditorBlock, EditorBlockType, SourceRange } from './types';

/** The positional id a block gets when it is read, before reconciliation gives it a lasting one. */
export function stableBlockId(type: EditorBlockType, range: SourceRange): string {
	if (range.synthetic) return `${type}:syn:${range.startLine}:${range.endLine}`;
	return `${type}:${range.start}:${range.end}`;
}

export function freshBlockId(): string {
	return crypto.randomUUID();
}

/** Gives a block and every block below it a fresh random id (in place). */
export function assignFreshIds(block: EditorBlock): void {
	block.id = freshBlockId();
	for (const c of block.children ?? []) assignFreshIds(c);
}
