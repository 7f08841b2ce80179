// The Boards view's state in one pane: the property whose options are its columns.
import type { ViewStateHost } from '$lib/plugins/types';

export class BoardsViewState {
	#columnProperty = $state<string | null>(null);
	readonly #host: ViewStateHost | null;

	constructor(host: ViewStateHost | null = null) {
		this.#host = host;
	}

	/** A property id, or null to let the view pick its default when it draws; a change is saved with the view. */
	get columnProperty(): string | null {
		return this.#columnProperty;
	}

	set columnProperty(id: string | null) {
		if (id === this.#columnProperty) return;
		this.#columnProperty = id;
		this.#host?.saveAutomaticState();
		this.#host?.requestActiveViewSemanticDemand();
	}

	/** Puts a stored choice back without saving it again. */
	restore(id: string | null | undefined): void {
		this.#columnProperty = id ?? null;
	}

	resetForPane(): void {
		this.#columnProperty = null;
	}

	applyTemplate(view: { boardsColumnProperty?: string | null }): void {
		this.restore(view.boardsColumnProperty);
	}
}
