import { initialHighlight, isSelectable, nextSelectable, type FlatSelectOption } from './select';

/** Open state and keyboard highlight of a select list. */
export class SelectListState<V> {
	open = $state(false);
	highlight = $state(-1);

	#options: () => FlatSelectOption<V>[];

	constructor(options: () => FlatSelectOption<V>[]) {
		this.#options = options;
	}

	show(value: V | undefined): void {
		this.highlight = initialHighlight(this.#options(), value);
		this.open = true;
	}

	hide(): void {
		this.open = false;
		this.highlight = -1;
	}

	move(direction: 1 | -1): void {
		this.highlight = nextSelectable(this.#options(), this.highlight, direction);
	}

	hover(index: number): void {
		const flat = this.#options();
		if (flat[index] && isSelectable(flat[index].option)) this.highlight = index;
	}

	/** The highlighted option if it can be chosen. */
	highlighted(): FlatSelectOption<V> | undefined {
		const item = this.#options()[this.highlight];
		return item && isSelectable(item.option) ? item : undefined;
	}
}
