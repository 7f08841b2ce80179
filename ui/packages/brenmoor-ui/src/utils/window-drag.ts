import type { Attachment } from 'svelte/attachments';
import { kitPlatform } from './platform';

const INTERACTIVE = 'button, a, input, textarea, select, label, [role="button"], [contenteditable=""], [contenteditable="true"]';

/** Presses on the element's own surface (not on its controls) move the window. */
export const windowDragRegion: Attachment<HTMLElement> = (element) => {
	const onDown = (event: MouseEvent) => {
		if (event.button !== 0) return;
		const target = event.target as Element | null;
		if (target?.closest(INTERACTIVE)) return;
		event.preventDefault();
		event.stopPropagation();
		const start = () => {
			try {
				void Promise.resolve(kitPlatform().startWindowDrag()).catch(() => undefined);
			} catch {
				// ignored
			}
		};
		if (kitPlatform().isMac()) setTimeout(start, 100);
		else start();
	};
	element.addEventListener('mousedown', onDown);
	return () => element.removeEventListener('mousedown', onDown);
};
