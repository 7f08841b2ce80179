export interface IconGridWindow {
	totalRows: number;
	contentHeight: number;
	firstRow: number;
	lastRow: number;
	offsetY: number;
}

/** Rows of the icon grid to create: those in view plus two above and below. */
export function iconGridWindow(
	count: number,
	columns: number,
	rowHeight: number,
	containerHeight: number,
	scrollTop: number
): IconGridWindow {
	const totalRows = Math.ceil(count / Math.max(1, columns));
	const firstRow = Math.max(0, Math.floor(scrollTop / rowHeight) - 2);
	const visibleRows = Math.ceil(containerHeight / rowHeight) + 4;
	const lastRow = Math.min(totalRows - 1, firstRow + visibleRows - 1);
	return { totalRows, contentHeight: totalRows * rowHeight, firstRow, lastRow, offsetY: firstRow * rowHeight };
}
