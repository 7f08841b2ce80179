// The platform's standard editing items of the window menu, run on what had the focus before the
// menu opened, as a native menu sends them to the focused field of the web view.
const EDITING: Record<string, string> = { Undo: 'undo', Redo: 'redo', Cut: 'cut', Copy: 'copy', Paste: 'paste', SelectAll: 'selectAll' };

export function runStandardEditItem(item: string, target: Element | null, doc: Document = document): boolean {
	const command = EDITING[item];
	if (!command) return false;
	if (target instanceof HTMLElement && target.isConnected) target.focus();
	if (doc.execCommand(command)) return true;
	// A page may not read the clipboard by command; it may through the clipboard interface.
	if (command === 'paste' && navigator.clipboard?.readText)
		void navigator.clipboard.readText().then((text) => text && doc.execCommand('insertText', false, text), () => {});
	return true;
}
