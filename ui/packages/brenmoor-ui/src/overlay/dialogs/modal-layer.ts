/** Whether an element sits in the top modal layer (or in no modal layer at all). */
export function inTopModalLayer(element: Element | null): boolean {
	const layer = element?.closest('.qrx-modal-layer');
	if (!layer) return true;
	const layers = document.querySelectorAll('.qrx-modal-layer');
	return layers[layers.length - 1] === layer;
}

/** Enter on a control that handles Enter itself (a button, link, field) is left to that control. */
export function enterBelongsToControl(event: KeyboardEvent): boolean {
	const target = event.target;
	if (!(target instanceof Element)) return false;
	return target.closest('button, a[href], input, textarea, select, [contenteditable]:not([contenteditable="false"]), [role="button"]') !== null;
}
