// The number field's text: the magnitude only, the sign kept apart, committed as a finite number.

export interface NumberEntry {
	/** The magnitude as typed: digits with at most one decimal point, or empty. */
	text: string;
	negative: boolean;
}

const MAGNITUDE = /^\d*\.?\d*$/;
// Digits past the largest double would read as Infinity: refused like any text that is no number.
const isMagnitude = (text: string) => MAGNITUDE.test(text) && (text === '' || text === '.' || Number.isFinite(Number(text)));

/** The entry that shows a committed value. */
export function numberEntryOf(value: number | null | undefined): NumberEntry {
	if (typeof value !== 'number' || !Number.isFinite(value)) return { text: '', negative: false };
	return { text: String(Math.abs(value)), negative: value < 0 };
}

/**
 * A typed text: a "-" anywhere toggles the sign and is dropped; the rest is kept when it is a
 * finite magnitude, else the last accepted text stays.
 */
export function typedNumberText(entry: NumberEntry, typed: string): NumberEntry {
	const minus = (typed.match(/-/g) ?? []).length;
	const rest = typed.replace(/-/g, '');
	const negative = minus % 2 === 1 ? !entry.negative : entry.negative;
	return isMagnitude(rest) ? { text: rest, negative } : { ...entry, negative };
}

/**
 * Shows the entry's text in the field after a keystroke (a refused text gives way to the last
 * accepted one), the caret where the key left it less what was dropped.
 */
export function showEntryText(field: HTMLInputElement, text: string): void {
	const typed = field.value;
	if (typed === text) return;
	const caret = Math.max(0, Math.min(text.length, (field.selectionStart ?? typed.length) - (typed.length - text.length)));
	field.value = text;
	field.setSelectionRange(caret, caret);
}

/** A pasted text: a leading "-" sets the sign, the rest replaces the magnitude when it is one. */
export function pastedNumberText(entry: NumberEntry, pasted: string): NumberEntry {
	const trimmed = pasted.trim();
	const negative = trimmed.startsWith('-');
	const rest = negative ? trimmed.slice(1) : trimmed;
	return isMagnitude(rest) ? { text: rest, negative: negative || entry.negative } : entry;
}

/** The value the entry commits: absent when empty or no finite number (400 digits overflow). */
export function numberEntryValue(entry: NumberEntry): number | null {
	const text = entry.text;
	if (text === '' || text === '.') return null;
	const magnitude = Number(text);
	if (!Number.isFinite(magnitude)) return null;
	return entry.negative && magnitude !== 0 ? -magnitude : magnitude;
}

/** Whether the typed text can be committed: empty, or a finite number. */
export function numberEntryValid(entry: NumberEntry): boolean {
	return entry.text === '' || numberEntryValue(entry) !== null;
}
