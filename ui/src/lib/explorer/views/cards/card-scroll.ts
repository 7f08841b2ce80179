// Scrolling an element into its scroller's view at the nearest edge.
export function scrollIntoNearest(scroller: HTMLElement, top: number, height: number): void {
	if (top < scroller.scrollTop) scroller.scrollTop = top;
	else if (top + height > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = top + height - scroller.clientHeight;
}
