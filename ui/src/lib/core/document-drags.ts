// Whether the drag under way began in the window's own document. A drag begun in a frame (a
// plug-in's) or in another program starts none here, so the window's own drag types it carries
// are never taken as the window's: every drop target that reads such a type asks here.
let own = false;
let watched: Document | null = null;

const started = () => void (own = true);
const ended = () => void (own = false);
// A source removed while it was dragged gets no dragend here: the drop ends the drag once its
// handlers have run.
const dropped = () => void setTimeout(ended);

/** Notes the drags `doc` begins; once per document. */
export function watchDocumentDrags(doc: Document | undefined = globalThis.document): void {
	if (!doc || watched === doc) return;
	watched = doc;
	doc.addEventListener('dragstart', started, true);
	doc.addEventListener('dragend', ended, true);
	doc.addEventListener('drop', dropped, true);
}

/** True while a drag this document began is under way and `event` carries `type`. */
export function isOwnDocumentDrag(event: DragEvent, type: string): event is DragEvent & { dataTransfer: DataTransfer } {
	return own && !!event.dataTransfer && [...event.dataTransfer.types].includes(type);
}

/** Forgets the drag under way (the window's drag service being taken back). */
export function endDocumentDrag(): void {
	own = false;
}

watchDocumentDrags();
