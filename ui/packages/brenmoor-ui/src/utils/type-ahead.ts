// Keys typed between asking for a surface with a text field and that field taking focus (its code may
// still be loading) are held here and typed into the field once it has focus, in order.

type HeldKey = { kind: 'text'; text: string } | { kind: 'key'; key: 'Backspace' | 'Enter' | 'Escape' };

/** How long held keys wait for a field; past it they are dropped (no field came). */
export const HELD_KEYS_DEADLINE_MS = 3000;

let held: HeldKey[] = [];
let origin: Element | null = null;
let armed = false;
let deadline: ReturnType<typeof setTimeout> | undefined;
let pending: HTMLElement | null = null;
// Counts the asks: a release undoes only the last one.
let asked = 0;

const textInputTypes = new Set(['text', 'search', 'url', 'tel', 'password', 'email', '']);

/** A focused element that takes typed text: a text input, a text area, or editable content. */
export function isTypingField(element: Element | null): element is HTMLElement {
	if (!(element instanceof HTMLElement)) return false;
	if (element instanceof HTMLTextAreaElement) return !element.readOnly && !element.disabled;
	if (element instanceof HTMLInputElement) return textInputTypes.has(element.type) && !element.readOnly && !element.disabled;
	return element.isContentEditable;
}

function heldKeyOf(event: KeyboardEvent): HeldKey | null {
	if (event.isComposing || event.ctrlKey || event.metaKey) return null;
	if (event.altKey && !event.getModifierState?.('AltGraph')) return null;
	if (event.key === 'Backspace' || event.key === 'Enter' || event.key === 'Escape') return { kind: 'key', key: event.key };
	return [...event.key].length === 1 ? { kind: 'text', text: event.key } : null;
}

function onKeyDown(event: KeyboardEvent): void {
	const key = heldKeyOf(event);
	if (!key) return;
	const last = held.at(-1);
	if (key.kind === 'text' && last?.kind === 'text') last.text += key.text;
	else held.push(key);
	event.preventDefault();
	event.stopImmediatePropagation();
}

function onFocusIn(event: FocusEvent): void {
	const target = event.target as Element | null;
	if (target !== origin && isTypingField(target)) deliverTo(target);
}

// A press elsewhere before the field came: the person has moved on.
function onPointerDown(): void {
	disarm();
}

function disarm(): void {
	if (!armed) return;
	armed = false;
	held = [];
	origin = null;
	pending = null;
	clearTimeout(deadline);
	window.removeEventListener('keydown', onKeyDown, true);
	document.removeEventListener('focusin', onFocusIn, true);
	window.removeEventListener('pointerdown', onPointerDown, true);
}

/**
 * From now until a text field takes focus, keeps the characters, Backspace, Enter and Escape typed
 * (none reaches the page's shortcuts) and then types them into that field. Called where a surface
 * whose field takes focus once drawn is asked for. Answers the release for when that field will not
 * come: it drops the keys held, unless another surface has asked for them since.
 */
export function holdKeysForField(): () => void {
	if (typeof window === 'undefined') return () => {};
	const mine = ++asked;
	clearTimeout(deadline);
	deadline = setTimeout(disarm, HELD_KEYS_DEADLINE_MS);
	if (!armed) {
		armed = true;
		origin = document.activeElement;
		window.addEventListener('keydown', onKeyDown, true);
		document.addEventListener('focusin', onFocusIn, true);
		window.addEventListener('pointerdown', onPointerDown, true);
	}
	return () => {
		if (asked === mine) disarm();
	};
}

/** Focuses a surface's field and hands it the keys held for it (also when it had the focus already). */
export function focusField(field: HTMLElement | null | undefined, options?: FocusOptions): void {
	if (!field) return;
	field.focus(options);
	if (armed && document.activeElement === field && isTypingField(field)) deliverTo(field);
}

// After the code that focused the field has run (it may set the selection next), the held keys
// go in as typed: text replaces the selection, the caret ends after it.
function deliverTo(field: HTMLElement): void {
	if (pending === field) return;
	pending = field;
	queueMicrotask(() => {
		if (pending !== field) return;
		const keys = held;
		disarm();
		if (document.activeElement === field) typeKeys(field, keys);
	});
}

function typeKeys(field: HTMLElement, keys: readonly HeldKey[]): void {
	for (const key of keys) {
		if (document.activeElement !== field) return;
		if (key.kind === 'text') insertText(field, key.text);
		else if (key.key === 'Backspace') deleteBackward(field);
		else field.dispatchEvent(new KeyboardEvent('keydown', { key: key.key, code: key.key, bubbles: true, cancelable: true }));
	}
}

const hasSelectionRange = (field: HTMLElement): field is HTMLInputElement | HTMLTextAreaElement =>
	(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) && field.selectionStart !== null;

function editText(field: HTMLElement, command: 'insertText' | 'delete', text: string): void {
	// The browser's own editing keeps the field's undo history and fires its input events.
	if (typeof document.execCommand === 'function' && document.execCommand(command, false, text)) return;
	if (!hasSelectionRange(field)) return;
	const start = field.selectionStart ?? field.value.length;
	const end = field.selectionEnd ?? start;
	if (command === 'insertText') field.setRangeText(text, start, end, 'end');
	else if (start !== end) field.setRangeText('', start, end, 'end');
	else if (start > 0) field.setRangeText('', start - 1, start, 'end');
	else return;
	field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: command === 'insertText' ? 'insertText' : 'deleteContentBackward', data: command === 'insertText' ? text : null }));
}

function insertText(field: HTMLElement, text: string): void {
	editText(field, 'insertText', text);
}

function deleteBackward(field: HTMLElement): void {
	editText(field, 'delete', '');
}
