import type { EditorCommand } from '../../editor/commands';
import { focusBlock } from '../../editor/focus-outcome';

export const htmlBlockCommands: EditorCommand[] = [
	{
		id: 'editHtmlBlock',
		label: 'Edit HTML',
		group: 'structure',
		surfaces: ['blockMenu'],
		blockTypes: ['htmlBlock'],
		isEnabled: (c) => !c.blockSynthetic,
		run: (c) => c.editor.setFocusOutcome(focusBlock(c.blockId, 0))
	}
];
