// Keys typed into the focused row as a person types them, for the editor's tests: each key's
// events, then two frames before the next.

const frame = () => new Promise((r) => requestAnimationFrame(r));

export async function frames(): Promise<void> {
	await frame();
	await frame();
}

export async function key(k: string): Promise<void> {
	const target = document.activeElement as HTMLElement;
	const down = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
	target.dispatchEvent(down);
	if (down.defaultPrevented) return frames();
	if (k.length === 1) target.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: k, bubbles: true, cancelable: true }));
	if (k === 'Backspace') target.dispatchEvent(new InputEvent('beforeinput', { inputType: 'deleteContentBackward', bubbles: true, cancelable: true }));
	await frames();
}

/** "Enter" and "Backspace" are one key each; any other string is typed character by character. */
export async function typeKeys(keys: string[]): Promise<void> {
	for (const part of keys) {
		if (part === 'Enter' || part === 'Backspace') await key(part);
		else for (const k of part) await key(k);
	}
}
