// Where the host places the rows a view contributes to the pane's view configuration panel.

export interface ViewConfigurationRow {
	id?: string;
}

export interface ViewConfigurationLayout<R> {
	/** Shown by itself on the panel's first page, ahead of the view options. */
	firstPage: R[];
	/** Before the host's item-size control. */
	beforeItemSize: R[];
	/** Right after the item-size control. */
	afterItemSize: R[];
	/** Everything else, in the order the view gave. */
	rest: R[];
}

const rowId = (row: unknown) => (row && typeof row === 'object' && 'id' in row ? (row as ViewConfigurationRow).id : undefined);

export function arrangeViewConfigurationRows<R>(rows: readonly R[]): ViewConfigurationLayout<R> {
	const layout: ViewConfigurationLayout<R> = { firstPage: [], beforeItemSize: [], afterItemSize: [], rest: [] };
	for (const row of rows) {
		const id = rowId(row);
		if (id === 'board-columns') layout.firstPage.push(row);
		else if (id === 'card-preview') layout.beforeItemSize.push(row);
		else if (id === 'thumbnail-orientation') layout.afterItemSize.push(row);
		else layout.rest.push(row);
	}
	return layout;
}
