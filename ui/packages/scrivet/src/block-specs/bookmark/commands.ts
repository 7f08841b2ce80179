import { turnIntoCommand, type EditorCommand } from '../../editor/commands';

export const bookmarkCommands: EditorCommand[] = [turnIntoCommand('turnIntoParagraphFromBookmark', 'Paragraph', 'paragraph', { blockTypes: ['bookmark'], surfaces: ['blockMenu'] })];
