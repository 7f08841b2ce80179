// What a text run shows when read: a backslash before a punctuation mark shows the mark, and HTML
// entities and numeric character references show their character. The node keeps the bytes as typed.

const ESCAPE_OR_REFERENCE = /\\([!-/:-@[-`{-~])|&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{1,31});/g;
const named = new Map<string, string>();

function numeric(code: number): string {
	return code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ? '\uFFFD' : String.fromCodePoint(code);
}

/** The page's own entity table: a text area's content is read as text, never as elements. */
function namedReference(ref: string): string {
	let hit = named.get(ref);
	if (hit !== undefined) return hit;
	if (typeof document === 'undefined') return ref;
	const box = document.createElement('textarea');
	box.innerHTML = ref;
	// A known name gives one or two characters; a longer result is an unknown name read by an
	// older name's prefix (`&notit;` as "¬it;"), which shows as typed.
	hit = [...box.value].length <= 2 ? box.value : ref;
	named.set(ref, hit);
	return hit;
}

function decode(whole: string, escaped: string | undefined, ref: string | undefined): string {
	if (escaped !== undefined) return escaped;
	if (ref!.startsWith('#x') || ref!.startsWith('#X')) return numeric(parseInt(ref!.slice(2), 16));
	if (ref!.startsWith('#')) return numeric(parseInt(ref!.slice(1), 10));
	return namedReference(whole);
}

export function displayText(text: string): string {
	if (!text.includes('\\') && !text.includes('&')) return text;
	return text.replace(ESCAPE_OR_REFERENCE, decode);
}

/** The escapes and references in a text that show another character (an unknown name shows itself). */
export function characterReferenceSpans(text: string): { start: number; end: number }[] {
	if (!text.includes('\\') && !text.includes('&')) return [];
	const out: { start: number; end: number }[] = [];
	for (const m of text.matchAll(ESCAPE_OR_REFERENCE)) {
		if (m[2] !== undefined && !m[2].startsWith('#') && decode(m[0], undefined, m[2]) === m[0]) continue;
		out.push({ start: m.index!, end: m.index! + m[0].length });
	}
	return out;
}
