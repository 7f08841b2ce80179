import { turnIntoCommand, type CommandContext, type EditorCommand } from '../../editor/commands';
import { findBlockLocation } from '../../model/tree';

// Offered only for a fence at the document root that is not synthetic.
const atRoot = (c: CommandContext) => !c.blockSynthetic && !findBlockLocation(c.editor.document.blocks, c.blockId)?.parent;

const TARGETS: [string, string, string][] = [
	['Paragraph', 'Paragraph', 'paragraph'],
	['Heading2', 'Heading 2', 'heading2'],
	['Blockquote', 'Blockquote', 'blockquote'],
	['Callout', 'Callout', 'callout'],
	['Toggle', 'Toggle', 'toggle'],
	['BulletList', 'Bullet list', 'bulletList'],
	['NumberedList', 'Numbered list', 'numberedList']
];

export const codeFenceCommands: EditorCommand[] = TARGETS.map(([word, label, target]) =>
	turnIntoCommand(`turnInto${word}FromCodeFence`, label, target, { blockTypes: ['codeFence'], surfaces: ['blockMenu'], isEnabled: atRoot })
);
