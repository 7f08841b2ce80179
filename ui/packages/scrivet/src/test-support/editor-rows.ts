// What the editor's row tests share: a note with two column lanes, and a page that lays nothing out.

/** A note whose left column lane holds `rows` (the right one holds "right"). */
export const LANE = (...rows: string[]) => `<columns>\n\t<column width="0.5">\n\t${rows.join('\n\n\t')}\n\t</column>\n\t<column width="0.5">\n\tright\n\t</column>\n</columns>`;

/** The test page lays nothing out: every range gets one rectangle, so the menus and toolbars have their place. */
export function oneRectPerRange(): void {
	const one = () => Object.assign([new DOMRect(10, 10, 1, 16)], { item: () => null }) as unknown as DOMRectList;
	Range.prototype.getClientRects = one;
	Range.prototype.getBoundingClientRect = () => new DOMRect(10, 10, 1, 16);
}
