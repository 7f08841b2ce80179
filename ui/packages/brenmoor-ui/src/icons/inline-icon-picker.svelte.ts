// The one open inline-icon request of the Markdown editor.

export interface InlineIconRequest {
	mode: 'insert' | 'replace';
	query: string;
	currentIcon?: string;
	anchorRect: { left: number; top: number; right: number; bottom: number; width: number; height: number };
	select(icon: string): void;
	cancel(): void;
}

export class MarkdownInlineIconPicker {
	#counter = 0;
	current = $state<{ id: number; request: InlineIconRequest } | null>(null);

	/** Replaces any open request (which gets neither callback); returns a closing function. */
	open(request: InlineIconRequest): () => void {
		const id = ++this.#counter;
		this.current = { id, request };
		return () => {
			if (this.current?.id === id) this.current = null;
		};
	}

	select(id: number, icon: string): void {
		const current = this.current;
		if (!current || current.id !== id) return;
		this.current = null;
		current.request.select(icon);
	}

	cancel(id: number): void {
		const current = this.current;
		if (!current || current.id !== id) return;
		this.current = null;
		current.request.cancel();
	}
}

export const markdownInlineIconPicker = new MarkdownInlineIconPicker();

export const markdownInlineIconHooks = {
	openPicker: (request: InlineIconRequest) => markdownInlineIconPicker.open(request)
};
