import type { EditorCommand } from '../../editor/commands';
import { rootTurnIntoCommand } from '../root-turn-into';

export const horizontalRuleCommands: EditorCommand[] = [rootTurnIntoCommand('turnIntoParagraphFromHorizontalRule', 'Paragraph', 'paragraph', 'horizontalRule')];
