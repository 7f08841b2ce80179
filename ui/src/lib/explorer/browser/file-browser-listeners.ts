// One set of window listeners for every mounted file browser: the mouse's side buttons and Escape.

/** Takes a side-button event when it falls in its browser's list; true when taken. */
export type SideButtonHandler = (event: MouseEvent) => boolean;
export type EscapeHandler = (event: KeyboardEvent) => void;

interface Registration {
	mouse: SideButtonHandler;
	escape: EscapeHandler;
}

const registered: Registration[] = [];
let detach: (() => void) | null = null;

/** The side buttons: 3 goes back, 4 forward. */
export const isSideButton = (event: MouseEvent) => event.button === 3 || event.button === 4;

function attach(): () => void {
	const onMouse = (event: MouseEvent) => {
		if (!isSideButton(event)) return;
		for (const r of [...registered]) if (r.mouse(event)) return;
	};
	const onKey = (event: KeyboardEvent) => {
		if (event.key === 'Escape') registered[0]?.escape(event);
	};
	const mouseEvents = ['mousedown', 'mouseup', 'auxclick'] as const;
	for (const type of mouseEvents) window.addEventListener(type, onMouse, true);
	window.addEventListener('keydown', onKey);
	return () => {
		for (const type of mouseEvents) window.removeEventListener(type, onMouse, true);
		window.removeEventListener('keydown', onKey);
	};
}

/** Registers a browser's handlers, in order; the listeners are on the window while any browser is registered. */
export function registerFileBrowserGlobalListeners(mouse: SideButtonHandler, escape: EscapeHandler): () => void {
	const r: Registration = { mouse, escape };
	registered.push(r);
	detach ??= attach();
	return () => {
		const i = registered.indexOf(r);
		if (i >= 0) registered.splice(i, 1);
		if (registered.length === 0 && detach) {
			detach();
			detach = null;
		}
	};
}
