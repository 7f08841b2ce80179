// Ordering of listed entries by a chain of criteria.
// The kit's leaf modules only: this file also runs inside the sort worker.
import { getFileKind, getFormattedFileType } from 'brenmoor-ui/utils/file-types';
import { getExtension } from 'brenmoor-ui/utils/paths';
import { isParentEntry, type FileEntry } from '../file-entry';
import { asciiCollationKey, asciiPrefixKey, compareAsciiCollation, PREFIX_KEY_CHARS } from './collation-keys';
import {
	isMetadataColumn,
	propertyValueOf,
	selectedOptionId,
	type FormulaValue,
	type MetadataFields,
	type PropertyDef,
	type PropertyValue,
	type WorkspaceFields
} from './workspace-fields';

export type SortOrder = 'asc' | 'desc';

export interface SortCriteria {
	property: string;
	order: SortOrder;
}

export const DEFAULT_SORT: readonly SortCriteria[] = Object.freeze([{ property: 'name', order: 'asc' }]);

export interface SortContext {
	foldersFirst: boolean;
	workspace: WorkspaceFields;
	metadata: MetadataFields;
}

/**
 * The locale names are ordered in. WebKit reads a C or POSIX environment as a POSIX variant
 * ("en-US-u-va-posix") whose order puts every capital before every small letter; the language's
 * own order is taken instead, so the desktop window, a browser tab and the sort worker agree.
 */
export function collationLocale(resolved = new Intl.Collator().resolvedOptions().locale): string {
	return resolved.replace(/-va-posix(?=-|$)/i, '').replace(/-u$/i, '');
}

const collator = new Intl.Collator(collationLocale(), { numeric: false });
export const compareText = (a: string, b: string) => collator.compare(a, b);

// Entries are immutable listing records: their name keys are computed once.
const nameKeys = new WeakMap<FileEntry, string | null>();
function nameKey(entry: FileEntry): string | null {
	let key = nameKeys.get(entry);
	if (key === undefined) {
		key = asciiCollationKey(entry.name, collator);
		nameKeys.set(entry, key);
	}
	return key;
}

export function compareNames(a: FileEntry, b: FileEntry): number {
	const ka = nameKey(a);
	const kb = nameKey(b);
	if (ka !== null && kb !== null) return ka < kb ? -1 : ka > kb ? 1 : 0;
	return collator.compare(a.name, b.name);
}

const sign = (n: number) => (n < 0 ? -1 : n > 0 ? 1 : 0);
const compareNumbers = (a: number, b: number) => sign(a - b);

export const kindLabel = (entry: FileEntry) => (entry.is_dir ? 'Folder' : getFileKind(entry.name));
export const extensionOf = (entry: FileEntry) => (entry.is_dir ? '' : getExtension(entry.name));
export const fileTypeOf = (entry: FileEntry) => (entry.is_dir ? 'Folder' : getFormattedFileType(entry.name));

/** Missing values last, both missing tie; otherwise the given comparison. */
function presentFirst<T>(a: T | undefined, b: T | undefined, compare: (a: T, b: T) => number): number {
	if (a === undefined && b === undefined) return 0;
	if (a === undefined) return 1;
	if (b === undefined) return -1;
	return compare(a, b);
}

function compareMetadata(a: FileEntry, b: FileEntry, id: string, metadata: MetadataFields): number {
	const va = metadata.readyValue(a, id);
	const vb = metadata.readyValue(b, id);
	const present = (v: typeof va) => (v === undefined || v.value === undefined || v.value === null ? undefined : v);
	return presentFirst(present(va), present(vb), (x, y) => {
		switch (x.type) {
			case 'number': {
				const nx = Number(x.value);
				const ny = Number(y.value);
				const fx = Number.isFinite(nx);
				const fy = Number.isFinite(ny);
				if (!fx || !fy) return fx === fy ? 0 : fx ? -1 : 1;
				return compareNumbers(nx, ny);
			}
			case 'boolean':
				return compareNumbers(x.value ? 1 : 0, y.value ? 1 : 0);
			case 'date': {
				const dx = Date.parse(String(x.value));
				const dy = Date.parse(String(y.value));
				const okx = !Number.isNaN(dx);
				const oky = !Number.isNaN(dy);
				if (!okx || !oky) return okx === oky ? 0 : okx ? -1 : 1;
				return compareNumbers(dx, dy);
			}
			case 'array':
				return compareNumbers(Array.isArray(x.value) ? x.value.length : 0, Array.isArray(y.value) ? y.value.length : 0);
			default:
				return compareText(String(x.value), String(y.value));
		}
	});
}

const NUMERIC_TYPES = new Set(['rating', 'number', 'time', 'date', 'calendar', 'multi-select', 'tags', 'boolean', 'rollup']);

function numericValue(value: PropertyValue | undefined, property: PropertyDef): number {
	if (!value) return 0;
	switch (property.type) {
		case 'boolean':
			return value.valueBoolean ? 1 : 0;
		case 'date':
		case 'calendar':
			return value.valueDate ?? 0;
		case 'multi-select':
		case 'tags':
			return value.selectedOptions?.length ?? 0;
		case 'rollup':
			if (property.rollupOutputType === 'date') return value.valueDate ?? 0;
			return value.valueNumber ?? 0;
		default:
			return value.valueNumber ?? 0;
	}
}

/** The text of a formula value, as its fallback sort key. */
export function formulaValueText(value: FormulaValue): string {
	switch (value.kind) {
		case 'empty':
			return '';
		case 'boolean':
			return value.value ? 'true' : 'false';
		case 'number':
			return Number.isInteger(value.value) ? value.value.toFixed(0) : String(value.value);
		case 'text':
			return value.value;
		case 'date':
			return new Date(value.start).toISOString() + (value.end != null ? `–${new Date(value.end).toISOString()}` : '');
		case 'list':
			return value.items.map(formulaValueText).join(', ');
	}
}

function readyFormula(value: PropertyValue | undefined): FormulaValue | undefined {
	const result = value?.formulaResult;
	return result && result.status === 'ready' ? result.value : undefined;
}

function compareFormula(a: PropertyValue | undefined, b: PropertyValue | undefined, outputKind: string): number {
	return presentFirst(readyFormula(a), readyFormula(b), (x, y) => {
		const field = (v: FormulaValue): number | string | undefined => {
			switch (outputKind) {
				case 'boolean':
					return v.kind === 'boolean' ? (v.value ? 1 : 0) : undefined;
				case 'number':
					return v.kind === 'number' ? v.value : undefined;
				case 'date':
				case 'date-range':
					return v.kind === 'date' ? v.start : undefined;
				default:
					return formulaValueText(v);
			}
		};
		return presentFirst(field(x), field(y), (p, q) =>
			typeof p === 'number' && typeof q === 'number' ? compareNumbers(p, q) : compareText(String(p), String(q))
		);
	});
}

function compareOptions(a: string, b: string, property: PropertyDef): number {
	const options = property.options ?? [];
	const ia = options.findIndex((o) => o.id === a);
	const ib = options.findIndex((o) => o.id === b);
	if (ia >= 0 && ib >= 0) {
		const oa = options[ia].sortOrder ?? ia;
		const ob = options[ib].sortOrder ?? ib;
		return compareNumbers(oa, ob);
	}
	return compareText(a, b);
}

function compareProperty(a: FileEntry, b: FileEntry, property: PropertyDef, workspace: WorkspaceFields): number {
	return comparePropertyValues(propertyValueOf(workspace, a, property.id), propertyValueOf(workspace, b, property.id), property);
}

function comparePropertyValues(va: PropertyValue | undefined, vb: PropertyValue | undefined, property: PropertyDef): number {
	if (property.type === 'formula') return compareFormula(va, vb, property.outputKind ?? 'text');
	if (NUMERIC_TYPES.has(property.type)) return compareNumbers(numericValue(va, property), numericValue(vb, property));
	if (property.type === 'select' || property.type === 'status') {
		return presentFirst(selectedOptionId(va), selectedOptionId(vb), (x, y) => compareOptions(x, y, property));
	}
	const text = (v: PropertyValue | undefined) => (v?.valueText == null ? undefined : v.valueText);
	if (text(va) === undefined && text(vb) === undefined) return 0;
	if (text(va) === undefined) return 1;
	if (text(vb) === undefined) return -1;
	return compareText(text(va) ?? '', text(vb) ?? '');
}

// A folder's row shows "Directory" for its size and no dates, so it sorts as if it had none:
// folders then tie and their names decide, which is the order a person can see the reason for.
const shownSize = (entry: FileEntry) => (entry.is_dir ? 0 : (entry.size ?? 0));
const shownTime = (entry: FileEntry, time: number | null | undefined) => (entry.is_dir ? 0 : (time ?? 0));

/** One criterion's ascending comparison. */
export function compareBy(a: FileEntry, b: FileEntry, property: string, context: SortContext, names = compareNames): number {
	switch (property) {
		case 'name':
			return names(a, b);
		case 'size':
			return compareNumbers(shownSize(a), shownSize(b));
		case 'created':
			return compareNumbers(shownTime(a, a.created), shownTime(b, b.created));
		case 'modified':
			return compareNumbers(shownTime(a, a.modified), shownTime(b, b.modified));
		case 'type':
			return compareText(kindLabel(a), kindLabel(b));
		case 'extension':
			return compareText(extensionOf(a), extensionOf(b));
		case 'fileType':
			return compareText(fileTypeOf(a), fileTypeOf(b));
	}
	if (isMetadataColumn(property)) return compareMetadata(a, b, property, context.metadata);
	if (context.workspace.isInWorkspace) {
		const def = context.workspace.getProperty(property);
		if (def) return compareProperty(a, b, def, context.workspace);
	}
	return 0;
}

// The order of the cached keys without building or keeping a key per entry, for one pass over a
// large list.
function compareUncachedNames(a: FileEntry, b: FileEntry): number {
	return compareAsciiCollation(a.name, b.name, collator) ?? collator.compare(a.name, b.name);
}

/** The comparator of the criteria; names compare by cached keys, or by keys made per comparison. */
export function createComparator(criteria: readonly SortCriteria[], context: SortContext, names: 'cached' | 'uncached' = 'cached') {
	const byName = names === 'cached' ? compareNames : compareUncachedNames;
	// Plain copies: the criteria may be reactive state, whose every read costs a lookup.
	const plain = criteria.map(({ property, order }) => ({ property, order }));
	const foldersFirst = context.foldersFirst;
	return (a: FileEntry, b: FileEntry): number => {
		const pa = isParentEntry(a);
		const pb = isParentEntry(b);
		if (pa || pb) return pa === pb ? 0 : pa ? -1 : 1;
		if (foldersFirst && a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
		for (const criterion of plain) {
			const result = compareBy(a, b, criterion.property, context, byName);
			if (result !== 0) return criterion.order === 'desc' ? -result : result;
		}
		return byName(a, b);
	};
}

/**
 * What tells, without the comparator, that one entry sorts after another by the criteria: entry
 * `i` sorts after entry `j` when `group[i] > group[j]`, or when the groups are equal and
 * `key[i] > key[j]`. A NaN key tells nothing.
 */
export interface LeadingKeys {
	/** 1 for files where folders come first, else 0. */
	group: Uint8Array;
	key: Float64Array;
	/**
	 * For an order led by the name, the key of the next eight characters of entry `i`'s name, which
	 * orders two entries whose keys are equal (and not NaN) in the same way; null for other orders.
	 */
	nextKey: ((i: number) => number) | null;
}

/** What `leadingKeys` reads of entry `i`. */
export interface LeadingKeyReader {
	isDir(i: number): boolean;
	isParent(i: number): boolean;
	/** The `namePrefixKey` of the name's characters from `from` on; read for an order led by the name. */
	nameKey(i: number, from: number): number;
	/** The listed value of a number field, null where absent; read for an order led by it. */
	number(i: number, field: 'size' | 'created' | 'modified'): number | null;
	/** Entry `i`'s value of a Workspace property; read for an order led by one that sorts as a number. */
	propertyValue?(i: number, propertyId: string): PropertyValue | undefined;
}

/** `asciiPrefixKey` by the collator names are ordered by. */
export const namePrefixKey = (text: string, start?: number, end?: number, printable?: boolean) =>
	asciiPrefixKey(text, collator, start, end, printable);

// The Workspace property an order is led by when it sorts as a number and the reader reads its values.
function numericLead(field: string, context: SortContext, read: LeadingKeyReader): PropertyDef | undefined {
	if (!read.propertyValue || ENTRY_FIELDS.has(field) || isMetadataColumn(field) || !context.workspace.isInWorkspace) return undefined;
	const def = context.workspace.getProperty(field);
	return def && NUMERIC_TYPES.has(def.type) ? def : undefined;
}

/**
 * The leading keys of `count` entries for an order led by the name, the size, a date or (with a
 * reader of values) a Workspace property that sorts as a number; null for any other order. One
 * pass, calling the reader for each entry.
 */
export function leadingKeys(criteria: readonly SortCriteria[], context: SortContext, count: number, read: LeadingKeyReader): LeadingKeys | null {
	// The comparator's last step is by name, so an order without criteria is led by it.
	const lead = criteria[0] ?? { property: 'name', order: 'asc' };
	const field = lead.property;
	const property = numericLead(field, context, read);
	if (field !== 'name' && field !== 'size' && field !== 'created' && field !== 'modified' && !property) return null;
	const flip = lead.order === 'desc' ? -1 : 1;
	const foldersFirst = context.foldersFirst;
	const group = new Uint8Array(count);
	const key = new Float64Array(count);
	for (let i = 0; i < count; i++) {
		const dir = read.isDir(i);
		// The parent entry sorts before every other.
		if (read.isParent(i)) {
			key[i] = -Infinity;
			continue;
		}
		if (foldersFirst && !dir) group[i] = 1;
		if (field === 'name') key[i] = flip * read.nameKey(i, 0);
		// As the comparator reads it, a folder's value too.
		else if (property) key[i] = flip * numericValue(read.propertyValue!(i, field), property);
		else if (dir) key[i] = 0;
		else {
			const value = read.number(i, field as 'size' | 'created' | 'modified');
			key[i] = value === null ? 0 : flip * value;
		}
	}
	return { group, key, nextKey: field === 'name' ? (i) => flip * read.nameKey(i, PREFIX_KEY_CHARS) : null };
}

/** `leadingKeys` of listed entries. */
export function entryLeadingKeys(files: readonly FileEntry[], criteria: readonly SortCriteria[], context: SortContext): LeadingKeys | null {
	return leadingKeys(criteria, context, files.length, {
		isDir: (i) => files[i].is_dir,
		isParent: (i) => isParentEntry(files[i]),
		nameKey: (i, from) => namePrefixKey(files[i].name, from),
		number: (i, field) => files[i][field] ?? null
	});
}

interface Decorated {
	entry: FileEntry;
	name: string | null;
	parent: boolean;
	/** The entry's value of each Workspace property sorted by, read once. */
	values: (PropertyValue | undefined)[];
}

// Criteria the comparator reads from the entry itself.
const ENTRY_FIELDS = new Set(['name', 'size', 'created', 'modified', 'type', 'extension', 'fileType']);

function compareDecoratedNames(a: Decorated, b: Decorated): number {
	if (a.name !== null && b.name !== null) return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
	return collator.compare(a.entry.name, b.entry.name);
}

const NO_VALUES: (PropertyValue | undefined)[] = [];

const NUMERIC_FIELDS: Record<string, (e: FileEntry) => number> = {
	size: shownSize,
	created: (e) => shownTime(e, e.created),
	modified: (e) => shownTime(e, e.modified)
};

/** Folders, then files (or both together when folders-first is off); anything else is left out. */
export function sortFiles(files: readonly FileEntry[], criteria: readonly SortCriteria[], context: SortContext): FileEntry[] {
	// Keys and Workspace values are read once per entry, so large listings compare plain strings and
	// numbers, and no comparison reads a value store.
	const { workspace } = context;
	const read: PropertyDef[] = [];
	const steps = criteria.map((c) => {
		const flip = c.order === 'desc' ? -1 : 1;
		if (c.property === 'name') return (a: Decorated, b: Decorated) => flip * compareDecoratedNames(a, b);
		const numeric = NUMERIC_FIELDS[c.property];
		if (numeric) return (a: Decorated, b: Decorated) => flip * sign(numeric(a.entry) - numeric(b.entry));
		const def = !ENTRY_FIELDS.has(c.property) && !isMetadataColumn(c.property) && workspace.isInWorkspace ? workspace.getProperty(c.property) : undefined;
		if (def) {
			const at = read.push(def) - 1;
			return (a: Decorated, b: Decorated) => flip * comparePropertyValues(a.values[at], b.values[at], def);
		}
		return (a: Decorated, b: Decorated) => flip * compareBy(a.entry, b.entry, c.property, context);
	});
	const compare = (a: Decorated, b: Decorated): number => {
		if (a.parent || b.parent) return a.parent === b.parent ? 0 : a.parent ? -1 : 1;
		for (const step of steps) {
			const r = step(a, b);
			if (r !== 0) return r;
		}
		return compareDecoratedNames(a, b);
	};
	const decorate = (entry: FileEntry): Decorated => ({
		entry,
		name: nameKey(entry),
		parent: isParentEntry(entry),
		values: read.length === 0 ? NO_VALUES : read.map((def) => propertyValueOf(workspace, entry, def.id))
	});
	const listed = files.filter((f) => f.is_dir || f.is_file);
	const unwrap = (list: Decorated[]) => list.map((d) => d.entry);
	if (!context.foldersFirst) return unwrap(listed.map(decorate).sort(compare));
	const folders = listed.filter((f) => f.is_dir).map(decorate).sort(compare);
	const plain = listed.filter((f) => !f.is_dir).map(decorate).sort(compare);
	return unwrap(folders.concat(plain));
}
