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
	hit = box.value;
	named.set(ref, hit);
	return hit;
}

export function displayText(text: string): string {
	if (!text.includes('\\') && !text.includes('&')) return text;
	return text.replace(ESCAPE_OR_REFERENCE, (whole, escaped: string | undefined, ref: string | undefined) => {
		if (escaped !== undefined) return escaped;
		if (ref!.startsWith('#x') || ref!.startsWith('#X')) return numeric(parseInt(ref!.slice(2), 16));
		if (ref!.startsWith('#')) return numeric(parseInt(ref!.slice(1), 10));
		return namedReference(whole);
	});
}
