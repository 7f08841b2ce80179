// What every kind's edit component receives.
import type { Snippet } from 'svelte';
import type { EditorBlock } from '../model/types';
import type { MarkdownEditor } from '../editor/markdown-editor.svelte';
import type { FocusCoordinator } from '../editor/focus-coordinator.svelte';

export interface BlockEditProps {
	editor: MarkdownEditor;
	focus: FocusCoordinator;
	block: EditorBlock;
	renderBlock: Snippet<[EditorBlock]>;
	renderChildren: Snippet<[EditorBlock[]]>;
}
