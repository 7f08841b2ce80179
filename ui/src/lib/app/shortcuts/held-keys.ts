// Keys pressed while the code of the command they call is still loading: that key and every key after
// it are held, in order, and pressed again one task apart once the code is in, so each goes where it
// would have gone had the code been there.
import { isTypingField } from 'brenmoor-ui';

let queue: KeyboardEventInit[] = [];
/** What the queue waits for before its next key. */
let waitingFor: Promise<unknown> | null = null;
let draining = false;
let pressing: KeyboardEvent | null = null;

const initOf = (event: KeyboardEvent): KeyboardEventInit => ({
	key: event.key,
	code: event.code,
	location: event.location,
	repeat: event.repeat,
	ctrlKey: event.ctrlKey,
	shiftKey: event.shiftKey,
	altKey: event.altKey,
	metaKey: event.metaKey,
	bubbles: true,
	cancelable: true,
	composed: true
});

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function onKeyDown(event: KeyboardEvent): void {
	if (event === pressing) return;
	queue.push(initOf(event));
	event.preventDefault();
	event.stopImmediatePropagation();
}

/** A held key pressed again: typed into a focused text field, else sent to the focused element. */
function press(init: KeyboardEventInit): void {
	const focused = document.activeElement;
	const target = focused instanceof HTMLElement ? focused : document.body;
	const text = [...(init.key ?? '')].length === 1 && !init.ctrlKey && !init.metaKey && !init.altKey;
	if (text && isTypingField(target)) {
		document.execCommand('insertText', false, init.key);
		return;
	}
	const event = new KeyboardEvent('keydown', init);
	pressing = event;
	try {
		target.dispatchEvent(event);
	} finally {
		pressing = null;
	}
}

async function drain(): Promise<void> {
	try {
		while (waitingFor || queue.length > 0) {
			if (waitingFor) {
				const wait = waitingFor;
				try {
					await wait;
				} catch (err) {
					// Without the code the keys cannot run: they are dropped, and the next key tries again.
					console.error('Held keys dropped: the command could not load', err);
					queue = [];
				}
				if (waitingFor === wait) waitingFor = null;
				continue;
			}
			press(queue.shift()!);
			await nextTask();
		}
	} finally {
		draining = false;
		window.removeEventListener('keydown', onKeyDown, true);
	}
}

/**
 * Holds `event`'s key, and every key pressed after it, until `until` settles; then presses them again in
 * order. Called by a key's handler in place of running a command whose code is not in yet.
 */
export function holdKeysUntil(event: KeyboardEvent, until: Promise<unknown>): void {
	// A held key pressed again that waits once more keeps its place before the keys typed after it.
	if (event === pressing) queue.unshift(initOf(event));
	else queue.push(initOf(event));
	// Held whole: the page's other listeners hear it when it is pressed again.
	event.stopImmediatePropagation();
	waitingFor = until;
	if (draining) return;
	draining = true;
	window.addEventListener('keydown', onKeyDown, true);
	void drain();
}
