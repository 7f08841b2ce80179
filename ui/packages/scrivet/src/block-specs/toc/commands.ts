import type { EditorCommand } from '../../editor/commands';
import { rootTurnIntoCommand } from '../root-turn-into';

export const tocCommands: EditorCommand[] = [rootTurnIntoCommand('turnIntoParagraphFromToc', 'Paragraph', 'paragraph', 'toc')];
