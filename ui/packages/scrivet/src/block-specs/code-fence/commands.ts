import type { EditorCommand } from '../../editor/commands';
import { rootTurnIntoCommand } from '../root-turn-into';

const TARGETS: [string, string, string][] = [
	['Paragraph', 'Paragraph', 'paragraph'],
	['Heading2', 'Heading 2', 'heading2'],
	['Blockquote', 'Blockquote', 'blockquote'],
	['Callout', 'Callout', 'callout'],
	['Toggle', 'Toggle', 'toggle'],
	['BulletList', 'Bullet list', 'bulletList'],
	['NumberedList', 'Numbered list', 'numberedList']
];

export const codeFenceCommands: EditorCommand[] = TARGETS.map(([word, label, target]) => rootTurnIntoCommand(`turnInto${word}FromCodeFence`, label, target, 'codeFence'));
