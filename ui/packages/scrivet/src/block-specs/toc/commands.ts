import { turnIntoCommand, type CommandContext, type EditorCommand } from '../../editor/commands';
import { findBlockLocation } from '../../model/tree';

const atRoot = (c: CommandContext) => !c.blockSynthetic && !findBlockLocation(c.editor.document.blocks, c.blockId)?.parent;

export const tocCommands: EditorCommand[] = [turnIntoCommand('turnIntoParagraphFromToc', 'Paragraph', 'paragraph', { blockTypes: ['toc'], surfaces: ['blockMenu'], isEnabled: atRoot })];
