// The rich-mode editor of Markdown documents. Until the block editor exists, rich mode is a
// read-only rendering of the text; the block editor replaces `markdownRichEditor` with
// ScrivetEditor (same props) and sets `markdownRichEditorEditable`.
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

export const markdownRichEditor: Component<MarkdownRichEditorProps> = lazyComponent(() => import('./MarkdownRichView.svelte'));

/** Whether rich mode edits; the read-only stand-in does not. */
export const markdownRichEditorEditable = false;
