// The attachments that make an element a help spot of the window's help mode.
import type { Attachment } from 'svelte/attachments';
import type { HelpMode } from './help-mode.svelte';
import type { HelpSpotContent } from './types';

let windowHelp: HelpMode | null = null;

/** The window's help mode; windows without one register nothing. */
export function setWindowHelpMode(mode: HelpMode | null): void {
	windowHelp = mode;
}

/** Registers the element with the given content for as long as it exists. */
export function help(content: HelpSpotContent): Attachment {
	return (element) => windowHelp?.register(element, content);
}

/** Registers the element with the catalogue's spot; an unknown id fails once the catalogue is in. */
export function helpById(id: string): Attachment {
	return (element) => windowHelp?.register(element, id);
}
