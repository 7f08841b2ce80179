// The Boards view's state in one pane: the property whose options are its columns.
export class BoardsViewState {
	/** A property id, or null to let the view pick its default when it draws. */
	columnProperty = $state<string | null>(null);

	resetForPane(): void {
		this.columnProperty = null;
	}

	applyTemplate(view: { boardsColumnProperty?: string | null }): void {
		this.columnProperty = view.boardsColumnProperty ?? null;
	}
}
