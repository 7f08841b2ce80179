// Column ids, definitions, configuration rows and their normalisation.
import type { PropertyDef } from './workspace-fields';
import { remapMetadataDateColumnConfigs } from '$lib/metadata/model/metadata-date-column-remap.logic';

export type ColumnRender = 'text' | 'size' | 'date' | 'number' | 'rating' | 'tags' | 'status' | 'select' | 'url' | 'boolean' | 'relation';
export type VisibilitySource = 'default' | 'auto' | 'user';
export type ViewMode = string;

export const FILE_COLUMN_IDS = ['name', 'type', 'fileType', 'size', 'modified', 'created'] as const;
export type FileColumnId = (typeof FILE_COLUMN_IDS)[number];
const FILE_COLUMN_SET = new Set<string>(FILE_COLUMN_IDS);
/** A column sorts the view when it is sortable and names its sort key. */
export const canSortColumn = (c: ColumnDefinition) => c.sortable && !!c.sortKey;
export const THUMBNAIL_FAMILY = new Set(['thumbnails', 'masonry', 'gallery']);

export interface ColumnDefinition {
	id: string;
	label: string;
	minWidth: number;
	defaultWidth: number;
	sortable: boolean;
	sortKey?: string;
	render: ColumnRender;
	requiresWorkspace?: boolean;
	icon?: string | null;
	property?: PropertyDef;
	metadata?: { providerId: string; fieldKey: string; fieldType: string; format?: string | null; rawKey?: string | null };
}

export interface DetailsViewColumnConfig {
	id: string;
	visible?: boolean;
	width: number;
	order: number;
	frozen?: boolean;
	source?: 'metadata';
	visibilitySource?: VisibilitySource;
	calculation?: string;
	wrap?: boolean;
}

export interface DirectoryColumnLayoutBundle {
	columns: DetailsViewColumnConfig[];
	calculationRowVisible: boolean;
}

const file = (id: FileColumnId, label: string, minWidth: number, defaultWidth: number, render: ColumnRender): ColumnDefinition => ({
	id,
	label,
	minWidth,
	defaultWidth,
	sortable: true,
	sortKey: id,
	render
});

// A date column's default width fits its own text, "Dec 30, 2026, 03:03 PM", with the header's sort mark.
export const FILE_COLUMNS: readonly ColumnDefinition[] = [
	file('name', 'Name', 120, 280, 'text'),
	file('type', 'Kind', 60, 100, 'text'),
	file('fileType', 'Format', 80, 120, 'text'),
	file('size', 'Size', 60, 80, 'size'),
	file('modified', 'Modified', 100, 180, 'date'),
	file('created', 'Created', 100, 180, 'date')
];

export const isFileColumnId = (id: string): id is FileColumnId => FILE_COLUMN_SET.has(id);

export const PROPERTY_PREFIX = 'prop_';
export const propertyIdOfColumn = (id: string): string | undefined =>
	id.startsWith(PROPERTY_PREFIX) && id.length > PROPERTY_PREFIX.length ? id.slice(PROPERTY_PREFIX.length) : undefined;
export const propertyColumnId = (propertyId: string) => PROPERTY_PREFIX + propertyId;

/** "meta:" provider ":" key; the first ":" after the prefix splits, so keys may hold ":". */
export function parseMetadataColumnId(id: string): { providerId: string; fieldKey: string } | undefined {
	if (!id.startsWith('meta:')) return undefined;
	const rest = id.slice(5);
	const at = rest.indexOf(':');
	if (at <= 0 || at === rest.length - 1) return undefined;
	return { providerId: rest.slice(0, at), fieldKey: rest.slice(at + 1) };
}

export const metadataColumnId = (providerId: string, fieldKey: string) => `meta:${providerId}:${fieldKey}`;

const PROPERTY_RENDER: Record<string, [ColumnRender, number]> = {
	text: ['text', 120],
	rating: ['rating', 100],
	'multi-select': ['tags', 150],
	tags: ['tags', 150],
	status: ['status', 100],
	select: ['select', 100],
	date: ['date', 120],
	calendar: ['date', 120],
	number: ['number', 80],
	time: ['number', 120],
	url: ['url', 150],
	boolean: ['boolean', 70],
	relation: ['relation', 220]
};

function propertyRender(p: PropertyDef): [ColumnRender, number] {
	if (p.type === 'rollup') {
		const out = p.rollupOutputType;
		return [out === 'number' ? 'number' : out === 'date' ? 'date' : 'text', 150];
	}
	if (p.type === 'formula') {
		const out = p.outputKind;
		const render: ColumnRender =
			out === 'number' ? 'number' : out === 'date' || out === 'date-range' ? 'date' : out === 'boolean' ? 'boolean' : 'text';
		return [render, 150];
	}
	return PROPERTY_RENDER[p.type] ?? ['text', 120];
}

export function propertyColumnDefinition(p: PropertyDef): ColumnDefinition {
	const [render, defaultWidth] = propertyRender(p);
	const listValued = (p.type === 'rollup' && p.rollupOutputType === 'list') || (p.type === 'formula' && p.outputKind === 'list');
	return {
		id: propertyColumnId(p.id),
		// The core names a new property by its id; the display name is what people see.
		label: p.displayName || p.name,
		minWidth: 28,
		defaultWidth,
		sortable: !listValued,
		sortKey: p.id,
		render,
		requiresWorkspace: true,
		icon: p.icon,
		property: p
	};
}

export interface MetadataFieldDef {
	key: string;
	label?: string | null;
	type: string;
	format?: string | null;
	rawKey?: string | null;
	icon?: string | null;
	/** The field renders as HTML. */
	html?: boolean;
}

export function metadataColumnDefinition(providerId: string, field: MetadataFieldDef): ColumnDefinition {
	const render: ColumnRender = field.html
		? 'text'
		: field.type === 'number'
			? 'number'
			: field.type === 'date'
				? 'date'
				: field.type === 'boolean'
					? 'boolean'
					: 'text';
	const defaultWidth = field.type === 'boolean' ? 70 : field.type === 'number' ? 80 : 120;
	const id = metadataColumnId(providerId, field.key);
	return {
		id,
		label: field.label || field.key,
		minWidth: 50,
		defaultWidth,
		sortable: true,
		sortKey: id,
		render,
		icon: field.icon ?? null,
		metadata: { providerId, fieldKey: field.key, fieldType: field.type, format: field.format, rawKey: field.rawKey }
	};
}

export function unknownColumnDefinition(id: string): ColumnDefinition {
	return { id, label: id, minWidth: 50, defaultWidth: 100, sortable: false, render: 'text' };
}

// A factory row opens at its column's own default width.
const factoryRow = (id: FileColumnId, visible: boolean, order: number): DetailsViewColumnConfig => ({
	id,
	visible,
	width: FILE_COLUMNS.find((c) => c.id === id)?.defaultWidth ?? 100,
	order,
	frozen: false
});

/** The factory rows of a view mode. */
export function factoryColumns(mode: ViewMode): DetailsViewColumnConfig[] {
	const thumbs = THUMBNAIL_FAMILY.has(mode);
	return [
		factoryRow('name', true, 0),
		factoryRow('type', !thumbs, 1),
		factoryRow('modified', !thumbs, 2),
		factoryRow('size', !thumbs, 3),
		factoryRow('fileType', false, 4),
		factoryRow('created', false, 5)
	];
}

export const frozenBoundary = (rows: readonly DetailsViewColumnConfig[]) =>
	rows.reduce((max, r) => (r.frozen && r.order > max ? r.order : max), -1);

/**
 * Orders rows 0..n-1 (stable), keeps a name row, forces it visible outside the thumbnail family,
 * and freezes exactly the rows at or before the boundary taken before the change.
 */
export function normaliseColumns(
	rows: readonly DetailsViewColumnConfig[],
	mode: ViewMode,
	boundary = frozenBoundary(rows)
): DetailsViewColumnConfig[] {
	const list = rows.map((r) => ({ ...r }));
	if (!list.some((r) => r.id === 'name')) list.push({ ...factoryColumns(mode)[0], order: Number.MAX_SAFE_INTEGER });
	const sorted = list.map((r, i) => [r, i] as const).sort(([a, i], [b, j]) => a.order - b.order || i - j).map(([r]) => r);
	const thumbs = THUMBNAIL_FAMILY.has(mode);
	return sorted.map((r, order) => ({
		...r,
		order,
		visible: r.id === 'name' && !thumbs ? true : r.visible ?? true,
		frozen: order <= boundary
	}));
}

/** Moves a row to a new order; the frozen prefix keeps its length. */
export function moveColumn(rows: readonly DetailsViewColumnConfig[], id: string, newOrder: number, mode: ViewMode) {
	const from = rows.find((r) => r.id === id)?.order;
	if (from === undefined) return null;
	const to = Math.max(0, Math.min(rows.length - 1, newOrder));
	if (to === from) return null;
	const boundary = frozenBoundary(rows);
	const moved = rows.map((r) => {
		if (r.id === id) return { ...r, order: to };
		if (to > from && r.order > from && r.order <= to) return { ...r, order: r.order - 1 };
		if (to < from && r.order >= to && r.order < from) return { ...r, order: r.order + 1 };
		return r;
	});
	return normaliseColumns(moved, mode, boundary);
}

/** Freezing freezes every row up to the target; unfreezing frees the target and everything after it. */
export function freezeColumn(rows: readonly DetailsViewColumnConfig[], id: string, frozen: boolean, mode: ViewMode) {
	const target = rows.find((r) => r.id === id);
	if (!target || target.visible === false) return null;
	return normaliseColumns(rows, mode, frozen ? target.order : Math.min(frozenBoundary(rows), target.order - 1));
}

function storedRow(r: DetailsViewColumnConfig): DetailsViewColumnConfig {
	const out: DetailsViewColumnConfig = { id: r.id, visible: r.visible ?? true, width: r.width, order: r.order, frozen: r.frozen ?? false };
	if (r.source) out.source = r.source;
	if (r.visibilitySource) out.visibilitySource = r.visibilitySource;
	out.calculation = r.calculation ?? 'none';
	if (typeof r.wrap === 'boolean') out.wrap = r.wrap;
	return out;
}

export function layoutBundleJson(bundle: DirectoryColumnLayoutBundle): string {
	return JSON.stringify({ columns: bundle.columns.map(storedRow), calculationRowVisible: bundle.calculationRowVisible });
}

function readRow(v: unknown): DetailsViewColumnConfig | null {
	if (typeof v !== 'object' || v === null) return null;
	const r = v as Record<string, unknown>;
	if (typeof r.id !== 'string') return null;
	const row: DetailsViewColumnConfig = {
		id: r.id,
		width: typeof r.width === 'number' ? r.width : 100,
		order: typeof r.order === 'number' ? r.order : Number.MAX_SAFE_INTEGER,
		frozen: r.frozen === true
	};
	if (typeof r.visible === 'boolean') row.visible = r.visible;
	if (r.source === 'metadata') row.source = 'metadata';
	if (r.visibilitySource === 'default' || r.visibilitySource === 'auto' || r.visibilitySource === 'user') row.visibilitySource = r.visibilitySource;
	row.calculation = typeof r.calculation === 'string' ? r.calculation : 'none';
	if (typeof r.wrap === 'boolean') row.wrap = r.wrap;
	return row;
}

/** A stored layout: a bare array (older layouts) or {columns, calculationRowVisible}. */
export function readLayoutBundle(stored: unknown): DirectoryColumnLayoutBundle {
	const rows = (list: unknown) => (Array.isArray(list) ? list.map(readRow).filter((r): r is DetailsViewColumnConfig => r !== null) : []);
	if (Array.isArray(stored)) return { columns: rows(stored), calculationRowVisible: false };
	if (typeof stored === 'object' && stored !== null && 'columns' in stored) {
		const o = stored as Record<string, unknown>;
		return { columns: rows(o.columns), calculationRowVisible: o.calculationRowVisible === true };
	}
	return { columns: [], calculationRowVisible: false };
}

/** Keeps file, property and metadata rows and appends the missing file columns, hidden. */
export function mergeWithDefaults(rows: readonly DetailsViewColumnConfig[]): DetailsViewColumnConfig[] {
	const kept = remapMetadataDateColumnConfigs(rows)
		.filter((r) => isFileColumnId(r.id) || propertyIdOfColumn(r.id) !== undefined || parseMetadataColumnId(r.id) !== undefined)
		.map((r) => ({ ...r }));
	let last = kept.reduce((max, r) => Math.max(max, r.order), -1);
	for (const f of factoryColumns('details')) {
		if (kept.some((r) => r.id === f.id)) continue;
		kept.push({ ...f, visible: false, frozen: false, order: ++last });
	}
	return kept;
}

/** Wrapping is on for property columns unless a row says otherwise. */
export const isWrapped = (row: DetailsViewColumnConfig | undefined, id: string) =>
	typeof row?.wrap === 'boolean' ? row.wrap : propertyIdOfColumn(id) !== undefined;
