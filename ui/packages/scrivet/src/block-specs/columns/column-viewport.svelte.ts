// Whether the window is wide enough for lanes side by side (and for dropping beside a block).
export const COLUMN_ROW_MIN_WIDTH = 640;

class ColumnLayoutViewport {
	wide = $state(typeof window === 'undefined' ? true : window.innerWidth >= COLUMN_ROW_MIN_WIDTH);
	#users = 0;
	#query: MediaQueryList | null = null;
	readonly #onChange = (e: MediaQueryListEvent) => (this.wide = e.matches);

	/** Follows the window's width while at least one lane row is shown; returns the release. */
	observe(): () => void {
		if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return () => {};
		if (this.#users++ === 0) {
			this.#query = window.matchMedia(`(min-width: ${COLUMN_ROW_MIN_WIDTH}px)`);
			this.wide = this.#query.matches;
			this.#query.addEventListener('change', this.#onChange);
		}
		return () => {
			if (--this.#users === 0 && this.#query) {
				this.#query.removeEventListener('change', this.#onChange);
				this.#query = null;
			}
		};
	}
}

export const columnLayoutViewport = new ColumnLayoutViewport();
