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
	const inputType = k.length === 1 ? 'insertText' : k === 'Backspace' ? 'deleteContentBackward' : k === 'Delete' ? 'deleteContentForward' : null;
	if (inputType) {
		const before = new InputEvent('beforeinput', { inputType, data: k.length === 1 ? k : null, bubbles: true, cancelable: true });
		target.dispatchEvent(before);
		if (!before.defaultPrevented && editable(target)) editAsTheBrowser(target, inputType, k);
	}
	await frames();
}

// The test page has no `isContentEditable`: the attribute says it.
const editable = (el: HTMLElement) => ['', 'true', 'plaintext-only'].includes(el.getAttribute('contenteditable') ?? 'false');

/** A key a plain editable field (a container's title) leaves to the page: its text changes at the caret, then "input". */
function editAsTheBrowser(target: HTMLElement, inputType: string, k: string): void {
	const sel = window.getSelection();
	const range = sel && sel.rangeCount ? sel.getRangeAt(0) : null;
	if (!range || !target.contains(range.startContainer)) return;
	const text = target.textContent ?? '';
	const before = new Range();
	before.setStart(target, 0);
	before.setEnd(range.startContainer, range.startOffset);
	let start = before.toString().length;
	let end = start + range.toString().length;
	if (start === end && inputType === 'deleteContentBackward') start = Math.max(0, start - 1);
	if (start === end && inputType === 'deleteContentForward') end = Math.min(text.length, end + 1);
	const put = inputType === 'insertText' ? k : '';
	target.textContent = text.slice(0, start) + put + text.slice(end);
	const caret = start + put.length;
	const node = target.firstChild ?? target;
	const r = new Range();
	r.setStart(node, node === target ? 0 : caret);
	sel!.removeAllRanges();
	sel!.addRange(r);
	target.dispatchEvent(new InputEvent('input', { inputType, data: inputType === 'insertText' ? k : null, bubbles: true }));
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
