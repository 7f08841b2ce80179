import {
	cellValue,
	clampWidth,
	DEFAULT_COLUMN_WIDTH,
	nextSort,
	sortRows,
	type ColumnDef,
	type ResolvedColumn,
	type SortState
} from './table-model';

export interface TableOptions<Row> {
	data: readonly Row[];
	columns: readonly ColumnDef<Row>[];
	getRowId?: (row: Row, index: number) => string;
	onSortChange?: (sort: SortState | null) => void;
	onSelectionChange?: (ids: Set<string>) => void;
}

export interface SelectModifiers {
	ctrlKey?: boolean;
	metaKey?: boolean;
	shiftKey?: boolean;
}

/** Headless table state; `options` is read live so callers can pass getters. */
export class TableModel<Row> {
	#options: () => TableOptions<Row>;
	#sort = $state<SortState | null>(null);
	#selected = $state(new Set<string>());
	#widths = $state<Record<string, number>>({});
	#anchor: number | null = null;

	constructor(options: TableOptions<Row> | (() => TableOptions<Row>)) {
		this.#options = typeof options === 'function' ? options : () => options;
	}

	get sort(): SortState | null {
		return this.#sort;
	}

	get selectedIds(): Set<string> {
		return this.#selected;
	}

	rows = $derived.by(() => {
		const { data, columns } = this.#options();
		const sort = this.#sort;
		return sortRows(data, sort ? columns.find((c) => c.id === sort.columnId) : undefined, sort);
	});

	columns = $derived.by((): ResolvedColumn<Row>[] =>
		this.#options()
			.columns.filter((c) => !c.hidden)
			.map((def) => ({ def, width: this.#widths[def.id] ?? def.width ?? DEFAULT_COLUMN_WIDTH }))
	);

	getRowId = (row: Row, index: number): string => {
		const custom = this.#options().getRowId;
		return custom ? custom(row, index) : String(index);
	};

	#allIds(): string[] {
		return this.rows.map((row, i) => this.getRowId(row, i));
	}

	get allSelected(): boolean {
		const ids = this.#allIds();
		return ids.length > 0 && ids.every((id) => this.#selected.has(id));
	}

	get someSelected(): boolean {
		return this.#selected.size > 0 && !this.allSelected;
	}

	isSelected = (id: string): boolean => this.#selected.has(id);

	getCellValue = (row: Row, column: ColumnDef<Row>, index: number): unknown => cellValue(row, column, index);

	toggleSort(columnId: string): void {
		const column = this.#options().columns.find((c) => c.id === columnId);
		if (!column?.sortable) return;
		this.#sort = nextSort(this.#sort, columnId);
		this.#options().onSortChange?.(this.#sort);
	}

	#commit(next: Set<string>): void {
		this.#selected = next;
		this.#options().onSelectionChange?.(new Set(next));
	}

	selectRow(id: string, index: number, event?: SelectModifiers): void {
		let next: Set<string>;
		if (event?.ctrlKey || event?.metaKey) {
			next = new Set(this.#selected);
			if (next.has(id)) next.delete(id);
			else next.add(id);
		} else if (event?.shiftKey && this.#anchor !== null) {
			next = new Set(this.#selected);
			const ids = this.#allIds();
			const [from, to] = this.#anchor <= index ? [this.#anchor, index] : [index, this.#anchor];
			for (let i = from; i <= to && i < ids.length; i++) next.add(ids[i]);
		} else {
			next = new Set([id]);
		}
		this.#anchor = index;
		this.#commit(next);
	}

	selectAll(): void {
		this.#commit(new Set(this.#allIds()));
	}

	deselectAll(): void {
		this.#commit(new Set());
	}

	toggleSelectAll(): void {
		if (this.allSelected) this.deselectAll();
		else this.selectAll();
	}

	resizeColumn(columnId: string, width: number): void {
		const column = this.#options().columns.find((c) => c.id === columnId);
		if (!column) return;
		this.#widths = { ...this.#widths, [columnId]: clampWidth(column, width) };
	}
}

export function createTable<Row>(options: TableOptions<Row> | (() => TableOptions<Row>)): TableModel<Row> {
	return new TableModel(options);
}
