// The anchor a heading of a page answers to, as links name it: `page.md#the-heading`.

export const anchorOf = (text: string) =>
	text
		.trim()
		.toLowerCase()
		.replace(/[^\p{L}\p{N}\s_-]/gu, '')
		.replace(/\s/g, '-');

/** Each heading's anchor in page order; a repeated one gains "-1", "-2", … */
export function headingAnchors(texts: readonly string[]): string[] {
	const seen = new Map<string, number>();
	return texts.map((text) => {
		const base = anchorOf(text);
		const count = seen.get(base) ?? 0;
		seen.set(base, count + 1);
		return count === 0 ? base : `${base}-${count}`;
	});
}
