// Each drawn block tells its kind which block holds it, without a search of the tree.
import { getContext, setContext } from 'svelte';
import type { EditorBlock } from '../model/types';

const KEY = Symbol('md-block-node');

export interface BlockNodeContext {
	readonly block: EditorBlock;
	readonly parent: EditorBlock | null;
	/** The number an ordered list item shows, given by the sequence that draws it; null otherwise. */
	readonly ordinal: number | null;
}

/** Called by the node that draws `block`; its kind reads the answer through `blockNode()`. */
export function provideBlockNode(block: () => EditorBlock, ordinal: () => number | null = () => null): void {
	const up = getContext<BlockNodeContext | undefined>(KEY);
	setContext<BlockNodeContext>(KEY, {
		get block() {
			return block();
		},
		get parent() {
			return up?.block ?? null;
		},
		get ordinal() {
			return ordinal();
		}
	});
}

export function blockNode(): BlockNodeContext | undefined {
	return getContext<BlockNodeContext | undefined>(KEY);
}
