// The window's single key-down listener: every key press goes to the shortcut manager.

export function installKeyboardShortcutHandler(
	manager: { handleKeyDown(event: KeyboardEvent): boolean },
	target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window
): () => void {
	const onKeyDown = (event: Event) => {
		manager.handleKeyDown(event as KeyboardEvent);
	};
	target.addEventListener('keydown', onKeyDown);
	return () => target.removeEventListener('keydown', onKeyDown);
}
