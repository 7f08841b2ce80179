// Keys typed into the focused row as a person types them, for the editor's tests: each key's
// events, then two frames before the next. In the code editor a key it leaves to the page lands as the
// browser would put it there (the test page edits no text of its own).
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { fireEvent } from '@testing-library/svelte';
import { setPlainSelectionRange } from './plain-offsets';

const frame = () => new Promise((r) => requestAnimationFrame(r));

export async function frames(): Promise<void> {
	await frame();
	await frame();
}

/** The code editor holding the focus, if it does. */
export function focusedCode(): EditorView | null {
	const el = document.activeElement as HTMLElement | null;
	return el?.classList.contains('cm-content') ? EditorView.findFromDOM(el) : null;
}

export async function key(k: string): Promise<void> {
	const target = document.activeElement as HTMLElement;
	const down = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
	target.dispatchEvent(down);
	if (down.defaultPrevented) return frames();
	const code = focusedCode();
	if (code) {
		if (k.length === 1) code.dispatch(code.state.replaceSelection(k), { userEvent: 'input.type' });
		return frames();
	}
	if (k.length === 1) target.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: k, bubbles: true, cancelable: true }));
	if (k === 'Backspace') target.dispatchEvent(new InputEvent('beforeinput', { inputType: 'deleteContentBackward', bubbles: true, cancelable: true }));
	if (k === 'Delete') target.dispatchEvent(new InputEvent('beforeinput', { inputType: 'deleteContentForward', bubbles: true, cancelable: true }));
	await frames();
}

const NAMED = new Set(['Enter', 'Backspace', 'Delete', 'Tab', 'Escape', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End']);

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
	const data = { getData: (t: string) => store.get(t) ?? '', setData: (t: string, v: string) => void store.set(t, v), clearData: () => store.clear() };
	Object.defineProperty(e, 'clipboardData', { value: data });
	(document.activeElement as HTMLElement).dispatchEvent(e);
	await frames();
	return store.get('text/plain') ?? '';
}

/** "Enter", "Backspace", "Delete", "Tab", "Escape", the arrows, "Home" and "End" are one key each, "Shift+…" and "Ctrl+…" a chord; any other string is typed character by character. */
export async function typeKeys(keys: string[]): Promise<void> {
	for (const part of keys) {
		if (NAMED.has(part)) await key(part);
		else if (/^(Shift|Ctrl)\+./.test(part)) await chord(part);
		else for (const k of part) await key(k);
	}
}

/** Keys (see `typeKeys`), or "paste:<text>", "cut", "copy", "select:<start>-<end>" in the focused row. */
export type Step = string;

/** Runs the steps; the text the last cut or copy put on the clipboard, or null when none ran. */
export async function runSteps(steps: Step[]): Promise<string | null> {
	let taken: string | null = null;
	for (const s of steps) {
		if (s.startsWith('paste:')) await clipboard('paste', s.slice(6));
		else if (s === 'cut' || s === 'copy') taken = await clipboard(s);
		else if (s.startsWith('select:')) {
			const [a, z] = s.slice(7).split('-').map(Number);
			const code = focusedCode();
			if (code) code.dispatch({ selection: EditorSelection.range(a, z) });
			else {
				setPlainSelectionRange(document.activeElement as HTMLElement, a, z);
				await fireEvent.keyUp(document.activeElement as HTMLElement);
			}
		} else await typeKeys([s]);
	}
	return taken;
}

/** The code editor measures its text; the test page draws none. */
export function stubTextMeasuring(): void {
	const empty = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
	Range.prototype.getClientRects ??= empty;
	Range.prototype.getBoundingClientRect ??= () => new DOMRect();
}
