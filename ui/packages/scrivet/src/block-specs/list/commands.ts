import { turnIntoCommand, type EditorCommand } from '../../editor/commands';
import { findBlockLocation } from '../../model/tree';

const L = { blockTypes: ['listItem' as const], surfaces: ['blockMenu' as const] };
const item = (c: { editor: { document: { blocks: import('../../model/types').EditorBlock[] } }; blockId: string }) => findBlockLocation(c.editor.document.blocks, c.blockId)?.block;

export const listItemCommands: EditorCommand[] = [
	turnIntoCommand('turnIntoParagraphFromListItem', 'Paragraph', 'paragraph', L),
	turnIntoCommand('turnIntoBlockquoteFromListItem', 'Blockquote', 'blockquote', L),
	turnIntoCommand('turnIntoCalloutFromListItem', 'Callout', 'callout', L),
	turnIntoCommand('turnIntoToggleFromListItem', 'Toggle', 'toggle', L),
	turnIntoCommand('turnIntoBulletListFromListItem', 'Bullet list', 'bulletList', { ...L, isEnabled: (c) => !!item(c)?.data.ordered }),
	turnIntoCommand('turnIntoNumberedListFromListItem', 'Numbered list', 'numberedList', { ...L, isEnabled: (c) => !item(c)?.data.ordered }),
	turnIntoCommand('turnIntoHeading2FromListItem', 'Heading 2', 'heading2', L),
	turnIntoCommand('turnIntoCodeFenceFromListItem', 'Code block', 'codeFence', { ...L, isEnabled: (c) => !item(c)?.children?.length })
];
