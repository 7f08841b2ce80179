// "core.file.saved" as the Markdown thumbnails hear it; the plug-in connects it to the bus.
type Listener = (path: string) => void;
const listeners = new Set<Listener>();

export function onMarkdownFileSaved(listener: Listener): () => void {
	listeners.add(listener);
	return () => listeners.delete(listener);
}

export function announceMarkdownFileSaved(path: string): void {
	for (const listener of [...listeners]) listener(path);
}
