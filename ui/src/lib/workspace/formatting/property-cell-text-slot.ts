// Where the views find the texts of number, Relation and Rollup cells. The Workspace repository's
// code fills it as it loads; a cell has a Workspace value only from a repository, so none is drawn
// before the texts are in.
import type * as PropertyCellText from './property-cell-text';

let texts: typeof PropertyCellText | null = null;

export function providePropertyCellText(module: typeof PropertyCellText): void {
	texts = module;
}

/** The texts once the Workspace repository's code is in, else null. */
export const propertyCellText = (): typeof PropertyCellText | null => texts;
