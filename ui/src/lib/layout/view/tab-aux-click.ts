// A dock or terminal tab's middle click.

/** Closes a panel module's tab on middle-click unless a drag is in progress. */
export function handlePanelModuleTabAuxClick(event: MouseEvent, close: () => void, dragging = false): void {
	if (event.button !== 1 || dragging) return;
	event.preventDefault();
	close();
}
