import { turnIntoCommand, type EditorCommand } from '../../editor/commands';
import { SHARED_CONVERSIONS } from '../paragraph/commands';

const H = { blockTypes: ['heading' as const] };

export const headingCommands: EditorCommand[] = [
	turnIntoCommand('convertHeadingToParagraph', 'Paragraph', 'paragraph', { ...H, slashSection: 'text' }),
	...[1, 2, 3].map((n) => turnIntoCommand(`convertHeadingLevel${n}`, `Heading ${n}`, `heading${n}`, { ...H, slashSection: 'text' })),
	...SHARED_CONVERSIONS.map(([k, label, target, section]) => turnIntoCommand(`turnInto${k}FromHeading`, label, target, { ...H, slashSection: section })),
	turnIntoCommand('bulletListFromHeading', 'Bullet list', 'bulletList', { ...H, slashSection: 'lists' }),
	turnIntoCommand('turnIntoTableFromHeading', 'Table', 'table', { ...H, slashSection: 'blocks' })
];
