// What every kind's read-only renderer receives.
import type { Snippet } from 'svelte';
import type { EditorBlock } from '../model/types';

export interface BlockRenderProps {
	block: EditorBlock;
	/** The note's text, for blocks shown from their source line. */
	source: string;
	/** Draws one child block by its own kind's renderer. */
	renderBlock: Snippet<[EditorBlock]>;
}
