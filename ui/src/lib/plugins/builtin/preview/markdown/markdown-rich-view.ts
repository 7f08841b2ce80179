// The rich-mode editor of Markdown documents: the block editor, loaded when first shown.
import type { Component } from 'svelte';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import type { ScrivetEditorOptions } from './editor-options';
import type { ScrivetEditorEmbedderHandle } from './markdown-editor-contract';

export interface MarkdownRichEditorProps {
	value: string;
	fileName: string;
	filePath: string;
	options: ScrivetEditorOptions;
	readonly: boolean;
	onchange?: (text: string) => void;
	onsave?: () => void;
	/** The editor's handle once it is drawn, null when it goes. */
	onhandle?: (handle: ScrivetEditorEmbedderHandle | null) => void;
}

export const markdownRichEditor: Component<MarkdownRichEditorProps> = lazyComponent(() => import('./MarkdownScrivetEditor.svelte'));

/** Whether rich mode edits. */
export const markdownRichEditorEditable = true;
