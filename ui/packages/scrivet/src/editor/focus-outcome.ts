import type { TableCellAddress } from '../model/types';

export type PlainRange = { start: number; end: number };

/** Where the caret goes after a command. */
export type FocusOutcome =
	| { mode: 'blockId'; blockId: string; tableCell?: TableCellAddress; plain?: PlainRange }
	| { mode: 'siblingOffset'; anchorBlockId: string; offset: number; plain?: PlainRange }
	| { mode: 'containerChild'; topLevelIndex: number; childIndex: number; plain?: PlainRange }
	| { mode: 'blockChild'; parentBlockId: string; childIndex: number; plain?: PlainRange }
	| { mode: 'sourceOffset'; offset: number; tableCell?: TableCellAddress; plain?: PlainRange };

export function focusBlock(blockId: string, start = 0, end = start): FocusOutcome {
	return { mode: 'blockId', blockId, plain: { start, end } };
}
