// What sorting, grouping and filtering read of a pane's Workspace and metadata cache.
import type { FileEntry } from '$lib/explorer/file-entry';
import type { FormulaDefinition, FormulaEvaluationResult } from '../formula/formula-types';

export interface PropertyOption {
	id: string;
	value: string;
	color?: string | null;
	icon?: string | null;
	sortOrder?: number | null;
}

export interface PropertyConfig {
	displayAs?: string | null;
	customNumberAffix?: { prefix?: string; suffix?: string; prefixSpacing?: 'attached' | 'spaced'; suffixSpacing?: 'attached' | 'spaced' } | null;
	/** A Formula's definition: its syntax tree and the properties it reads. */
	formula?: Partial<FormulaDefinition> | null;
	outputType?: string | null;
	rollupOutputType?: string | null;
	rollupRelationPropertyId?: string | null;
	rollupSourcePropertyId?: string | null;
	targetWorkspaceId?: string | null;
	targetCollection?: string | null;
	[key: string]: unknown;
}

export interface PropertyDef {
	id: string;
	name: string;
	displayName?: string | null;
	type: string;
	icon?: string | null;
	sortOrder?: number | null;
	config?: PropertyConfig | null;
	options?: PropertyOption[];
	/** Formula output kind ("text", "number", "date", "date-range", "boolean", …). */
	outputKind?: string | null;
	/** Rollup output type ("date", "number", …). */
	rollupOutputType?: string | null;
}

export type { FormulaValue, FormulaEvaluationResult } from '../formula/formula-types';

/** One related member: its workspace (by id when known, else by path) and its id there. */
export interface RelationTarget {
	workspacePath: string;
	targetWorkspaceId?: string | null;
	fileId: string;
	filePath?: string;
	filename?: string;
	isDir?: boolean | null;
}

export interface PropertyValue {
	valueText?: string | null;
	valueNumber?: number | null;
	valueDate?: number | null;
	valueDateEnd?: number | null;
	valueDateIncludeTime?: boolean | null;
	valueBoolean?: boolean | null;
	selectedOptions?: string[] | null;
	relations?: RelationTarget[] | null;
	rollupUnavailable?: boolean | null;
	rollupPending?: boolean | null;
	rollupValues?: unknown[] | null;
	rollupOptions?: PropertyOption[] | null;
	formulaResult?: FormulaEvaluationResult | null;
}

export interface CellState {
	status: string;
}

export interface WorkspaceFields {
	readonly isInWorkspace: boolean;
	readonly properties: readonly PropertyDef[];
	getProperty(id: string): PropertyDef | undefined;
	fileIdForPath(path: string): string | undefined;
	/** The path a member is at now; tracked, so an effect reading it hears a member renamed or moved. */
	pathForFileId?(fileId: string): string | undefined;
	/** The member at the path, else the one renamed or moved from there since. */
	memberIdAt?(path: string): string | undefined;
	/** Reads the members again, for paths changed by a command the page was not told of. */
	readMembersAgain?(): void;
	getPropertyValueByFileId(fileId: string, propertyId: string): PropertyValue | undefined;
	getPropertyValue(path: string, propertyId: string): PropertyValue | undefined;
	getPropertyValueStateByFileId?(fileId: string, propertyId: string): CellState | undefined;
	/** Moves when any value of the property changes: for readers of every file's value at once. */
	valuesRevision?(propertyId: string): number;
	/** Whether any file's value of the property is held, found without reading each file's. */
	holdsValuesOf?(propertyId: string): boolean;
	/** Reads many files' values by path, found once and untracked; `onLoading` hears a value still being fetched. */
	valueReader?(onLoading?: () => void): (path: string, propertyId: string) => PropertyValue | undefined;
}

/** A metadata field's logical value for an entry; only a ready value of the current content counts. */
export interface MetadataValue {
	value: unknown;
	/** The schema field type: "number", "boolean", "date", "array", "string", "dynamic-enum", … */
	type: string;
}

export interface MetadataFields {
	readyValue(entry: FileEntry, columnId: string): MetadataValue | undefined;
}

export const NO_WORKSPACE: WorkspaceFields = {
	isInWorkspace: false,
	properties: [],
	getProperty: () => undefined,
	fileIdForPath: () => undefined,
	getPropertyValueByFileId: () => undefined,
	getPropertyValue: () => undefined
};

export const NO_METADATA: MetadataFields = { readyValue: () => undefined };

/** The entry's value: by its member id, else by its path. */
export function propertyValueOf(workspace: WorkspaceFields, entry: FileEntry, propertyId: string) {
	const fileId = workspace.fileIdForPath(entry.path);
	if (fileId !== undefined) {
		const byId = workspace.getPropertyValueByFileId(fileId, propertyId);
		if (byId !== undefined) return byId;
	}
	return workspace.getPropertyValue(entry.path, propertyId);
}

/** A cell as a view draws it: the entry's value and its fetch's error, found with one lookup of the member. */
export function propertyCellOf(workspace: WorkspaceFields, entry: FileEntry, propertyId: string): { value: PropertyValue | undefined; error: string | null; loading: boolean } {
	const fileId = workspace.fileIdForPath(entry.path);
	const state = fileId === undefined ? undefined : workspace.getPropertyValueStateByFileId?.(fileId, propertyId);
	const error = state?.status === 'error' ? ((state as { error?: string }).error ?? 'Error') : null;
	const byId = fileId === undefined ? undefined : workspace.getPropertyValueByFileId(fileId, propertyId);
	// A member whose state is known has no value elsewhere.
	return { value: byId ?? (state ? undefined : workspace.getPropertyValue(entry.path, propertyId)), error, loading: state?.status === 'loading' };
}

/**
 * The option a Select or Status value names, as every view reads it: the editor stores the
 * option's id as the value's text; values written as an option list name it first there.
 */
export function selectedOptionId(value: PropertyValue | null | undefined): string | undefined {
	const id = value?.valueText ?? value?.selectedOptions?.[0];
	return id == null || id === '' ? undefined : id;
}

export const isMetadataColumn = (id: string) => id.startsWith('meta:');

/** The core's property as the interface reads it: its display name, its options at the top. */
export function normalizeProperty(p: PropertyDef): PropertyDef {
	const config = p.config ?? undefined;
	const options = p.options ?? (Array.isArray(config?.options) ? (config!.options as PropertyDef['options']) : undefined);
	const outputKind = p.outputKind ?? config?.formula?.outputType?.kind ?? undefined;
	const rollupOutputType = p.rollupOutputType ?? (typeof config?.rollupOutputType === 'string' ? config.rollupOutputType : undefined);
	const name = typeof p.displayName === 'string' && p.displayName.trim() ? p.displayName : p.name;
	return { ...p, name, ...(options ? { options } : {}), ...(outputKind ? { outputKind } : {}), ...(rollupOutputType ? { rollupOutputType } : {}) };
}

/** A property's name as messages give it. */
export const propertyLabel = (property: Pick<PropertyDef, 'displayName' | 'name'>) => property.displayName || property.name;
