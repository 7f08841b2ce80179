// One selectionchange listener per page, handing each change to the focused surface only.
let active: (() => void) | null = null;
const listening = new WeakSet<Document>();

/** Reports selection changes to `report` until the returned function is called. */
export function watchSelectionChange(doc: Document, report: () => void): () => void {
	if (!listening.has(doc)) {
		listening.add(doc);
		doc.addEventListener('selectionchange', () => active?.());
	}
	active = report;
	return () => {
		if (active === report) active = null;
	};
}
