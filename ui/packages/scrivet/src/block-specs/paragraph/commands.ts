import { turnIntoCommand, type EditorCommand, type SlashSection } from '../../editor/commands';
import { findBlockLocation } from '../../model/tree';
import { blockDisplayPlain } from '../../model/display-plain';
import { extractBookmarkTurnIntoFromParagraph, parseBareUrlPaste } from '../bookmark/bookmark-edits';
import { insertImageFromDialog } from '../../editor/chrome/inline-chrome.svelte';

export const SHARED_CONVERSIONS: [string, string, string, SlashSection][] = [
	['Blockquote', 'Blockquote', 'blockquote', 'blocks'],
	['Callout', 'Callout', 'callout', 'blocks'],
	['Toggle', 'Toggle', 'toggle', 'blocks'],
	['CodeFence', 'Code block', 'codeFence', 'blocks'],
	['NumberedList', 'Numbered list', 'numberedList', 'lists'],
	['HorizontalRule', 'Divider', 'horizontalRule', 'other'],
	['Columns', 'Columns', 'columns', 'other'],
	['Toc', 'Table of contents', 'toc', 'other'],
	['Html', 'HTML', 'htmlBlock', 'blocks']
];

const P = { blockTypes: ['paragraph' as const] };

/** The slash menu's Image: a picture chosen in the image dialog, at the paragraph's start (top level only). */
const insertImage: EditorCommand = {
	id: 'insertImage',
	label: 'Image',
	group: 'structure',
	surfaces: ['slash'],
	blockTypes: ['paragraph'],
	slashSection: 'blocks',
	isEnabled: (c) => !c.isNested,
	run: (c) => void insertImageFromDialog(c.editor, c.blockId)
};

/** "Bookmark": a paragraph that is one web link becomes its card; any other asks for the address. */
const bookmarkCommand: EditorCommand = {
	...turnIntoCommand('turnIntoBookmarkFromParagraph', 'Bookmark', 'bookmark', { ...P, slashSection: 'other' }),
	run: (c) => {
		const b = findBlockLocation(c.editor.document.blocks, c.blockId)?.block;
		if (!b) return;
		if (extractBookmarkTurnIntoFromParagraph(b)) c.editor.turnBlockIntoById(c.blockId, 'bookmark');
		else {
			const url = parseBareUrlPaste(blockDisplayPlain(b, c.editor.source));
			if (url) c.editor.bookmarkFromAddress(c.blockId, url);
			else c.editor.askBookmarkAddress(c.blockId);
		}
	}
};

export const paragraphCommands: EditorCommand[] = [
	turnIntoCommand('turnIntoParagraphFromParagraph', 'Paragraph', 'paragraph', { ...P, slashSection: 'text' }),
	...[1, 2, 3].map((n) => turnIntoCommand(`convertParagraphToHeading${n}`, `Heading ${n}`, `heading${n}`, { ...P, slashSection: 'text' })),
	turnIntoCommand('bulletList', 'Bullet list', 'bulletList', { ...P, slashSection: 'lists' }),
	...SHARED_CONVERSIONS.map(([k, label, target, section]) => turnIntoCommand(`turnInto${k}FromParagraph`, label, target, { ...P, slashSection: section })),
	bookmarkCommand,
	turnIntoCommand('turnIntoTableFromParagraph', 'Table', 'table', { ...P, slashSection: 'blocks' }),
	insertImage
];
