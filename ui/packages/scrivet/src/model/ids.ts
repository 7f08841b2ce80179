import type { EditorBlock, EditorBlockType, SourceRange } from './types';

/** The positional id a block gets when it is read, before reconciliation gives it a lasting one. */
export function stableBlockId(type: EditorBlockType, range: SourceRange): string {
	if (range.synthetic) return `${type}:syn:${range.startLine}:${range.endLine}`;
	return `${type}:${range.start}:${range.end}`;
}

// A random id's first four groups, drawn once per page, and a counter as its last: ids of the same
// form and as unique, without a call into the random source for every block of a long note.
let prefix: string | null = null;
let counter = 0;

export function freshBlockId(): string {
	prefix ??= crypto.randomUUID().slice(0, 24);
	return prefix + (++counter).toString(16).padStart(12, '0');
}

/** Gives a block and every block below it a fresh random id (in place). */
export function assignFreshIds(block: EditorBlock): void {
	block.id = freshBlockId();
	for (const c of block.children ?? []) assignFreshIds(c);
}
