// Reads a glyph text's bytes off the page's thread and hands them over without a copy, or the failure's text.
const scope = self as unknown as { onmessage: ((e: MessageEvent) => void) | null; postMessage(message: unknown, transfer?: Transferable[]): void };

scope.onmessage = async (event: MessageEvent<{ id: number; url: string }>) => {
	const { id, url } = event.data;
	try {
		const res = await fetch(url, { credentials: 'same-origin' });
		if (!res.ok) throw new Error(`icon glyphs ${url}: ${res.status}`);
		const bytes = await res.arrayBuffer();
		scope.postMessage({ id, bytes }, [bytes]);
	} catch (err) {
		scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) });
	}
};
