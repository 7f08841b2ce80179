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
	if (k === 'Delete') target.dispatchEvent(new InputEvent('beforeinput', { inputType: 'deleteContentForward', bubbles: true, cancelable: true }));
	await frames();
}

const NAMED = new Set(['Enter', 'Backspace', 'Delete', 'Tab']);

/** A key with modifiers ("Shift+ArrowDown", "Ctrl+z"), as one keydown. */
export async function chord(spec: string): Promise<void> {
	const parts = spec.split('+');
	const k = parts.pop()!;
	const target = document.activeElement as HTMLElement;
	target.dispatchEvent(new KeyboardEvent('keydown', { key: k, shiftKey: parts.includes('Shift'), ctrlKey: parts.includes('Ctrl'), bubbles: true, cancelable: true }));
	await frames();
}

/** A clipboard event on the focused row: a paste of the text, or a cut or copy whose text is returned. */
export async function clipboard(type: 'paste' | 'cut' | 'copy', text = ''): Promise<string> {
	const store = new Map<string, string>([['text/plain', text]]);
	const e = new Event(type, { bubbles: true, cancelable: true });
	Object.defineProperty(e, 'clipboardData', { value: { getData: (t: string) => store.get(t) ?? '', setData: (t: string, v: string) => void store.set(t, v) } });
	(document.activeElement as HTMLElement).dispatchEvent(e);
	await frames();
	return store.get('text/plain') ?? '';
}

/** "Enter", "Backspace", "Delete" and "Tab" are one key each, "Shift+…" and "Ctrl+…" a chord; any other string is typed character by character. */
export async function typeKeys(keys: string[]): Promise<void> {
	for (const part of keys) {
		if (NAMED.has(part)) await key(part);
		else if (/^(Shift|Ctrl)\+./.test(part)) await chord(part);
		else for (const k of part) await key(k);
	}
}
