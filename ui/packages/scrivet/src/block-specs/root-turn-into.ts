// Turn-into commands offered on the block menu only for a block at the document root that is not synthetic.
import { turnIntoCommand, type CommandContext, type EditorCommand } from '../editor/commands';
import type { EditorBlockType } from '../model/types';
import { findBlockLocation } from '../model/tree';

const atRoot = (c: CommandContext) => !c.blockSynthetic && !findBlockLocation(c.editor.document.blocks, c.blockId)?.parent;

export function rootTurnIntoCommand(id: string, label: string, target: string, from: EditorBlockType): EditorCommand {
	return turnIntoCommand(id, label, target, { blockTypes: [from], surfaces: ['blockMenu'], isEnabled: atRoot });
}
