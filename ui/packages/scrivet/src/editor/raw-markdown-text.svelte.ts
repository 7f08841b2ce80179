// The raw panel's text: shown at once the first time, afterwards 120 ms after the last change.
export const RAW_MARKDOWN_DEBOUNCE_MS = 120;

export class DebouncedText {
	shown = $state<string | null>(null);
	#timer: ReturnType<typeof setTimeout> | null = null;

	update(text: string): void {
		if (this.#timer !== null) {
			clearTimeout(this.#timer);
			this.#timer = null;
		}
		if (text === this.shown) return;
		const delay = this.shown === null ? 0 : RAW_MARKDOWN_DEBOUNCE_MS;
		if (delay === 0) {
			this.shown = text;
			return;
		}
		this.#timer = setTimeout(() => {
			this.#timer = null;
			this.shown = text;
		}, delay);
	}

	dispose(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
	}
}
