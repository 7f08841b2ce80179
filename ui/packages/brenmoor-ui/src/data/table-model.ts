// Sorting, grouping and cell values of the data table.

export type CellType =
	| 'text'
	| 'number'
	| 'boolean'
	| 'rating'
	| 'select'
	| 'status'
	| 'multi-select'
	| 'date'
	| 'url'
	| 'relation';

export interface CellOption {
	id: string;
	label: string;
	color?: string;
}

export interface CellRelationItem {
	id: string;
	label: string;
}

export interface CellConfig {
	placeholder?: string;
	options?: CellOption[];
	onCreate?(label: string, color: string): CellOption | Promise<CellOption | void> | void;
	onUpdate?(option: CellOption): void;
	onDelete?(option: CellOption): void;
	maxRating?: number;
	includeTime?: boolean;
	dateRange?: boolean;
	onSearch?(query: string): Promise<CellRelationItem[]>;
}

export interface ColumnDef<Row> {
	id: string;
	header?: string;
	accessorKey?: keyof Row & string;
	accessorFn?(row: Row, index: number): unknown;
	sortable?: boolean;
	sortFn?(a: Row, b: Row): number;
	resizable?: boolean;
	width?: number;
	minWidth?: number;
	maxWidth?: number;
	align?: 'left' | 'center' | 'right';
	hidden?: boolean;
	cellType?: CellType;
	cellConfig?: CellConfig;
}

export type SortDirection = 'asc' | 'desc';
export interface SortState {
	columnId: string;
	direction: SortDirection;
}

export interface ResolvedColumn<Row> {
	def: ColumnDef<Row>;
	width: number;
}

export const DEFAULT_COLUMN_WIDTH = 150;
export const DEFAULT_MIN_WIDTH = 50;

export function cellValue<Row>(row: Row, column: ColumnDef<Row>, index: number): unknown {
	if (column.accessorFn) return column.accessorFn(row, index);
	if (column.accessorKey) return row[column.accessorKey];
	return undefined;
}

const collator = new Intl.Collator(undefined, { numeric: false });

/** Missing values sort last in either direction. */
export function compareCellValues(a: unknown, b: unknown, direction: SortDirection = 'asc'): number {
	const aMissing = a === null || a === undefined;
	const bMissing = b === null || b === undefined;
	if (aMissing || bMissing) return aMissing === bMissing ? 0 : aMissing ? 1 : -1;
	let result: number;
	if (typeof a === 'number' && typeof b === 'number') result = a - b;
	else result = collator.compare(String(a), String(b));
	return direction === 'desc' ? -result : result;
}

export function sortRows<Row>(data: readonly Row[], column: ColumnDef<Row> | undefined, sort: SortState | null): Row[] {
	const rows = [...data];
	if (!sort || !column) return rows;
	const indexed = rows.map((row, i) => ({ row, i, v: cellValue(row, column, i) }));
	indexed.sort((x, y) => {
		let r: number;
		if (column.sortFn) {
			r = column.sortFn(x.row, y.row);
			if (sort.direction === 'desc') r = -r;
		} else r = compareCellValues(x.v, y.v, sort.direction);
		return r || x.i - y.i;
	});
	return indexed.map((x) => x.row);
}

export function nextSort(current: SortState | null, columnId: string): SortState | null {
	if (!current || current.columnId !== columnId) return { columnId, direction: 'asc' };
	return current.direction === 'asc' ? { columnId, direction: 'desc' } : null;
}

export function clampWidth<Row>(column: ColumnDef<Row>, width: number): number {
	const min = column.minWidth ?? DEFAULT_MIN_WIDTH;
	const max = column.maxWidth ?? Infinity;
	return Math.min(max, Math.max(min, width));
}

export const GROUP_KEY_EMPTY = '\u0000__dt_empty__';

export function stableGroupKey(value: unknown): string {
	if (value === null || value === undefined) return GROUP_KEY_EMPTY;
	switch (typeof value) {
		case 'number':
			return `n:${value}`;
		case 'string':
			return `s:${value}`;
		case 'boolean':
			return `b:${value}`;
	}
	if (Array.isArray(value)) {
		try {
			return `a:${JSON.stringify(value)}`;
		} catch {
			return `x:${String(value)}`;
		}
	}
	if (typeof value === 'object') {
		try {
			const obj = value as Record<string, unknown>;
			const sorted = Object.fromEntries(Object.keys(obj).sort().map((k) => [k, obj[k]]));
			return `o:${JSON.stringify(sorted)}`;
		} catch {
			return `o:${String(value)}`;
		}
	}
	return `x:${String(value)}`;
}

export interface RowGroupBucket<Row> {
	key: string;
	value: unknown;
	representativeRow: Row;
	firstRowIndex: number;
	rowIndices: number[];
}

export function bucketRowsByColumn<Row>(
	rows: readonly Row[],
	column: ColumnDef<Row>,
	getValue: (row: Row, column: ColumnDef<Row>, index: number) => unknown = cellValue
): RowGroupBucket<Row>[] {
	const buckets = new Map<string, RowGroupBucket<Row>>();
	rows.forEach((row, index) => {
		const value = getValue(row, column, index);
		const key = stableGroupKey(value);
		const bucket = buckets.get(key);
		if (bucket) bucket.rowIndices.push(index);
		else buckets.set(key, { key, value, representativeRow: row, firstRowIndex: index, rowIndices: [index] });
	});
	const all = [...buckets.values()];
	const empty = all.filter((b) => b.key === GROUP_KEY_EMPTY);
	const rest = all
		.filter((b) => b.key !== GROUP_KEY_EMPTY)
		.map((b, i) => ({ b, i }))
		.sort((x, y) => compareCellValues(x.b.value, y.b.value) || x.i - y.i)
		.map((x) => x.b);
	return [...rest, ...empty];
}

export type FlatGroupItem<Row> =
	| { kind: 'group'; bucket: RowGroupBucket<Row> }
	| { kind: 'row'; rowIndex: number; dataStripeIndex: number };

export function flattenGroupView<Row>(buckets: RowGroupBucket<Row>[]): FlatGroupItem<Row>[] {
	const out: FlatGroupItem<Row>[] = [];
	let stripe = 0;
	for (const bucket of buckets) {
		out.push({ kind: 'group', bucket });
		for (const rowIndex of bucket.rowIndices) out.push({ kind: 'row', rowIndex, dataStripeIndex: stripe++ });
	}
	return out;
}

/** Text colour for a pill in the given option colour. */
export function pillTextColor(color: string | undefined): string {
	if (!color) return 'var(--text-primary)';
	const m = /^#([0-9a-f]{6})$/i.exec(color.trim());
	if (!m) return '#ffffff';
	const n = parseInt(m[1], 16);
	const luminance = 0.299 * ((n >> 16) & 255) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255);
	return luminance > 150 ? '#000000' : '#ffffff';
}
