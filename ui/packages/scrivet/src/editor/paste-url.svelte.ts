// A bare web address pasted into an empty paragraph: the chooser's one request at a time, and what
// each answer does.
import type { AnchorRect } from 'brenmoor-ui';
import type { MarkdownEditor } from './markdown-editor.svelte';
import { buildPasteAsLinkStubMarkdown } from '../block-specs/bookmark/bookmark-edits';
import { buildDetachedInlines } from '../inline/build-inlines';
import { inlineNodesToPlainText } from '../inline/plain';

export interface PasteUrlRequest {
	editor: MarkdownEditor;
	blockId: string;
	url: string;
	anchor: AnchorRect;
	/** Closing without a choice: the address goes in as plain text at the caret. */
	asText: () => void;
}

class PasteUrlChooserState {
	request = $state.raw<PasteUrlRequest | null>(null);
	session = $state(0);

	open(request: PasteUrlRequest): void {
		this.request = request;
		this.session++;
	}

	reset(): void {
		this.request = null;
	}
}

export const pasteUrlChooser = new PasteUrlChooserState();

/** "Paste as link": the paragraph's body becomes one link labelled by the address, as its own undo step, then enriched. */
export function pasteUrlAsLink(editor: MarkdownEditor, blockId: string, url: string): boolean {
	if (editor.readonly) return false;
	editor.separatePlainEditSessionForDiscreteEdit();
	const nodes = buildDetachedInlines(buildPasteAsLinkStubMarkdown(url));
	if (!editor.commitInlineDraftAtBlock(blockId, nodes, inlineNodesToPlainText(nodes).length)) return false;
	editor.commitPlainEditSession();
	editor.beginLinkPreviewEnrich('link', blockId, url);
	return true;
}

/** "Paste as bookmark": the paragraph becomes a stub bookmark of the address, then enriched. */
export function pasteUrlAsBookmark(editor: MarkdownEditor, blockId: string, url: string): boolean {
	return editor.pasteBareUrlAsBookmark(blockId, url);
}
