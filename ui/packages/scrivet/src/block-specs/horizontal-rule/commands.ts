import { turnIntoCommand, type CommandContext, type EditorCommand } from '../../editor/commands';
import { findBlockLocation } from '../../model/tree';

const atRoot = (c: CommandContext) => !c.blockSynthetic && !findBlockLocation(c.editor.document.blocks, c.blockId)?.parent;

export const horizontalRuleCommands: EditorCommand[] = [
	turnIntoCommand('turnIntoParagraphFromHorizontalRule', 'Paragraph', 'paragraph', { blockTypes: ['horizontalRule'], surfaces: ['blockMenu'], isEnabled: atRoot })
];
