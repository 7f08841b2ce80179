// The shell's key, help and view services, injected so the shared pieces build on their own.
import type { Attachment } from 'svelte/attachments';

export interface KeyHandler {
	handleKeydown(event: KeyboardEvent): void;
}

export interface HelpRegistry {
	register(element: HTMLElement, content: unknown): () => void;
	/** Registers the element with the shell's help spot of this id. */
	registerById(element: HTMLElement, id: string): () => void;
}

let keyHandler: KeyHandler | null = null;
let helpRegistry: HelpRegistry | null = null;

export function setShortcutKeyHandler(handler: KeyHandler | null): void {
	keyHandler = handler;
}

export function getShortcutKeyHandler(): KeyHandler | null {
	return keyHandler;
}

export function setHelpRegistry(registry: HelpRegistry | null): void {
	helpRegistry = registry;
}

/** Registers the element as a help spot with the given content while it is attached. */
export function help(content: unknown): Attachment<HTMLElement> {
	return (element) => helpRegistry?.register(element, content);
}

/** The same with the shell's help spot of this id; an unknown id fails in the registry. */
export function helpById(id: string): Attachment<HTMLElement> {
	return (element) => helpRegistry?.registerById(element, id);
}
