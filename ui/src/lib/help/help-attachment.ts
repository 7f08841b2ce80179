// The attachments that make an element a help spot of the window's help mode.
import type { Attachment } from 'svelte/attachments';
import type { HelpManager } from './help-manager.svelte';
import { getHelpSpotContent } from './load-help-spots';
import type { HelpSpotContent } from './types';

let windowHelp: HelpManager | null = null;

/** The window's help mode; windows without one register nothing. */
export function setWindowHelpManager(manager: HelpManager | null): void {
	windowHelp = manager;
}

export function windowHelpManager(): HelpManager | null {
	return windowHelp;
}

/** Registers the element with the given content for as long as it exists. */
export function help(content: HelpSpotContent): Attachment {
	return (element) => windowHelp?.register(element, content);
}

/** Registers the element with the catalogue's spot; an unknown id fails the mount. */
export function helpById(id: string): Attachment {
	const content = getHelpSpotContent(id);
	return help(content);
}
