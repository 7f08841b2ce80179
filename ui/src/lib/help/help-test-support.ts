// A measure for help spots in tests: every element shown, in one small box.
export const shownMeasure = (el: Element) => ({
	connected: el.isConnected,
	display: 'block',
	visibility: 'visible',
	opacity: '1',
	box: { top: 10, left: 10, width: 40, height: 20, bottom: 30, right: 50 }
});
