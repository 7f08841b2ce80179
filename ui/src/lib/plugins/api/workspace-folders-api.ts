// Workspace Folder operations of a plug-in: known folders, schemas and member property values.
import type { CoreInvoke } from './gated-invoke';
import type { PathCheck } from './path-guard';
import { PluginFileError, toPluginFileError, checkAbsolutePath } from './files-api';

/** Any JSON value. */
export type JsonValue = null | string | number | boolean | JsonValue[] | { [key: string]: JsonValue };

/** A Workspace Folder the user knows; `available` is false while its folder is missing. */
export interface KnownWorkspaceFolder {
	id: string;
	rootPath: string;
	name: string;
	icon?: string;
	available: boolean;
}

/** A member of a Workspace Folder, by path or by folder id and file id. */
export type WorkspaceFolderFileRef = { path: string } | { workspaceFolderId: string; fileId: string };

/** The kinds of Workspace Folder property. */
export type WorkspaceFolderPropertyType =
	| 'text'
	| 'number'
	| 'date'
	| 'calendar'
	| 'boolean'
	| 'select'
	| 'multi-select'
	| 'status'
	| 'rating'
	| 'url'
	| 'relation'
	| 'rollup'
	| 'formula';

/** One option of a select, multi-select or status property. */
export interface WorkspaceFolderPropertyOption {
	id: string;
	name: string;
}

/** One property of a Workspace Folder's schema; a `derived` one (rollup, formula) is read-only. */
export interface WorkspaceFolderPropertyDefinition {
	id: string;
	name: string;
	displayName: string;
	type: WorkspaceFolderPropertyType;
	options?: readonly WorkspaceFolderPropertyOption[];
	derived: boolean;
}

/** The properties a Workspace Folder's members carry. */
export interface WorkspaceFolderSchema {
	version?: number;
	properties: readonly WorkspaceFolderPropertyDefinition[];
}

/** A property value in its public form. */
export type WorkspaceFolderPropertyValue = JsonValue;

/** A calendar value: whole days ("YYYY-MM-DD") or instants (ISO 8601 with an offset), with an optional end. */
export type WorkspaceFolderCalendarValue = { kind: 'date'; start: string; end?: string } | { kind: 'datetime'; start: string; end?: string };

/** One property write; a null value clears it. */
export interface WorkspaceFolderPropertyWrite {
	propertyId: string;
	value: WorkspaceFolderPropertyValue | null;
}

/** The `workspaceFolders` member: the known Workspace Folders, their schemas and their members' property values. */
export interface WorkspaceFoldersAPI {
	isWorkspaceFolder(path: string): Promise<boolean>;
	listKnown(): Promise<KnownWorkspaceFolder[]>;
	/** The schema of the known folder with that id or root path. */
	getSchema(idOrRootPath: string): Promise<WorkspaceFolderSchema>;
	getPropertyValue(ref: WorkspaceFolderFileRef, propertyId: string): Promise<WorkspaceFolderPropertyValue>;
	setPropertyValue(ref: WorkspaceFolderFileRef, propertyId: string, value: WorkspaceFolderPropertyValue | null): Promise<void>;
	/** Applies all the writes together, or none. */
	setPropertyValues(ref: WorkspaceFolderFileRef, writes: WorkspaceFolderPropertyWrite[]): Promise<void>;
	getTags(ref: WorkspaceFolderFileRef): Promise<string[]>;
	setTags(ref: WorkspaceFolderFileRef, tags: string[]): Promise<void>;
	getRating(ref: WorkspaceFolderFileRef): Promise<number | null>;
	/** A rating from 0 to 5, or null to clear it. */
	setRating(ref: WorkspaceFolderFileRef, rating: number | null): Promise<void>;
	getCalendar(ref: WorkspaceFolderFileRef): Promise<WorkspaceFolderCalendarValue | null>;
	setCalendar(ref: WorkspaceFolderFileRef, value: WorkspaceFolderCalendarValue | null): Promise<void>;
	/** Opens the member's page tab. */
	openPage(ref: WorkspaceFolderFileRef, options?: { focusEditor?: boolean; sourcePaneId?: string }): Promise<void>;
}

interface KnownSource {
	workspaceId?: string;
	path: string;
	name: string;
	icon?: string;
	status?: string;
	developerHidden?: boolean;
}

interface SummarySource {
	workspaceId: string;
	rootPath: string;
	name: string;
	icon?: string;
	status: string;
	developerHidden?: boolean;
}

export interface WorkspaceFoldersHost {
	invoke: CoreInvoke;
	known: () => readonly KnownSource[];
	summaries: () => readonly SummarySource[];
	isWorkspaceFolder?: (path: string) => Promise<boolean>;
	openPage?: (page: ResolvedMember, options: { focusEditor?: boolean; sourcePaneId?: string }) => Promise<unknown> | void;
	hasPane?: (paneId: string) => boolean;
	/** The explorer's open-page-for-file flow from a pane, which may make the folder a Workspace Folder; false when cancelled. */
	openPageFromPane?: (paneId: string, entry: { path: string; name: string; is_dir: boolean; is_file: boolean }) => Promise<boolean>;
	/** Case folding of the file system's comparison form. */
	compareForm?: (path: string) => string;
	/** The core's check of a community plug-in's path: a path it names reaches the window only as resolved there. */
	check?: PathCheck;
}

export interface ResolvedMember {
	workspaceFolderId: string;
	rootPath: string;
	fileId: string;
	path: string;
	name: string;
	isFolder: boolean;
}

/** A property as the core stores it, its options (a Tags property's: the global tags) read out. */
interface StoredProperty {
	id: string;
	name: string;
	displayName?: string;
	type: string;
	/** Stored values name an option by its id; `value` is its label. */
	options?: { id: string; value: string }[];
}

interface PropertyRow {
	id: string;
	name: string;
	displayName?: string;
	type: string;
	config?: { options?: { id: string; value: string }[] } | null;
}

type Stored = Record<string, unknown> | null | undefined;

const PUBLIC_TYPES: Record<string, string> = { tags: 'multi-select', time: 'number' };
const VALUE_FIELDS = ['selectedOptions', 'relations', 'valueBoolean', 'valueNumber', 'valueDate', 'valueText', 'formulaResult', 'rollupValues'];

const conflict = (message: string) => new PluginFileError('conflict', message);
const optionIds = (p: StoredProperty) => (p.options ?? []).map((o) => o.id);

const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

export function storedToPublic(property: StoredProperty, stored: Stored): unknown {
	if (!stored) return null;
	if (property.type === 'calendar') {
		if (typeof stored.valueDate !== 'number') return null;
		const end = typeof stored.valueDateEnd === 'number' ? stored.valueDateEnd : undefined;
		const format = stored.valueDateIncludeTime === true ? (ms: number) => new Date(ms).toISOString() : isoDate;
		const value: Record<string, string> = { kind: stored.valueDateIncludeTime === true ? 'datetime' : 'date', start: format(stored.valueDate) };
		if (end !== undefined) value.end = format(end);
		return Object.freeze(value);
	}
	for (const field of VALUE_FIELDS) if (stored[field] !== undefined && stored[field] !== null) return stored[field];
	return null;
}

function calendarToStored(value: unknown): Record<string, unknown> {
	if (!value || typeof value !== 'object' || !('kind' in value)) throw conflict('Expected a Calendar value');
	const { kind, start, end } = value as { kind: unknown; start: unknown; end?: unknown };
	let read: (text: unknown) => number;
	if (kind === 'date') {
		read = (text) => {
			if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(text)) throw conflict('Expected YYYY-MM-DD');
			const ms = Date.parse(`${text}T00:00:00Z`);
			if (!Number.isFinite(ms) || isoDate(ms) !== text) throw conflict('Invalid civil date');
			return ms;
		};
	} else if (kind === 'datetime') {
		read = (text) => {
			if (typeof text !== 'string' || !/(Z|[+-]\d{2}:\d{2})$/.test(text)) throw conflict('Datetime values require an explicit timezone offset');
			const ms = Date.parse(text);
			if (!Number.isFinite(ms)) throw conflict('Invalid datetime instant');
			return ms;
		};
	} else throw conflict('Unknown Calendar value kind');
	const from = read(start);
	const stored: Record<string, unknown> = { valueDate: from };
	if (end !== undefined && end !== null) {
		const to = read(end);
		if (to < from) throw conflict('Calendar end must not precede its start');
		stored.valueDateEnd = to;
	}
	if (kind === 'datetime') stored.valueDateIncludeTime = true;
	return stored;
}

export function publicToStored(property: StoredProperty, value: unknown): Record<string, unknown> | null {
	const type = property.type;
	if (type === 'rollup' || type === 'formula') throw new PluginFileError('unsupported', `Property "${property.id}" is read-only`);
	if (value === null) return null;
	switch (type) {
		case 'text':
		case 'url':
			if (typeof value !== 'string') throw conflict('Expected a string value');
			return { valueText: value };
		case 'select':
		case 'status':
			if (typeof value !== 'string') throw conflict('Expected a string value');
			if (!optionIds(property).includes(value)) throw conflict('Unknown property option');
			return { valueText: value };
		case 'number':
		case 'time':
			if (typeof value !== 'number' || !Number.isFinite(value)) throw conflict('Expected a finite number');
			return { valueNumber: value };
		case 'rating':
			if (typeof value !== 'number' || !Number.isFinite(value)) throw conflict('Expected a finite number');
			if (value < 0 || value > 5) throw conflict('Rating must be between 0 and 5');
			return { valueNumber: value };
		case 'date':
			if (typeof value !== 'number' || !Number.isFinite(value)) throw conflict('Expected an epoch-millisecond date');
			return { valueDate: value };
		case 'calendar':
			return calendarToStored(value);
		case 'boolean':
			if (typeof value !== 'boolean') throw conflict('Expected a boolean');
			return { valueBoolean: value };
		case 'multi-select':
		case 'tags': {
			if (!Array.isArray(value) || value.some((v) => typeof v !== 'string')) throw conflict('Expected option IDs');
			const ids = optionIds(property);
			if (value.some((v) => !ids.includes(v))) throw conflict('Unknown property option');
			return { selectedOptions: [...new Set(value)] };
		}
		case 'relation':
			if (!Array.isArray(value)) throw conflict('Expected relation targets');
			return { relations: value };
		default:
			throw new PluginFileError('unsupported', `Property "${property.id}" has an unsupported type`);
	}
}

export function createWorkspaceFoldersAPI(access: { read: boolean; write: boolean }, host: WorkspaceFoldersHost): WorkspaceFoldersAPI {
	const needRead = () => {
		if (!access.read) throw new PluginFileError('permission-denied', 'workspace-folders.read is required');
	};
	const needWrite = () => {
		if (!access.write) throw new PluginFileError('permission-denied', 'workspace-folders.write is required');
	};
	const form = (path: string) => host.compareForm?.(path) ?? path;
	const normal = (path: string) => {
		try {
			return checkAbsolutePath(path);
		} catch {
			return path;
		}
	};

	const listKnown = (): KnownWorkspaceFolder[] => {
		const summaries = new Map(host.summaries().map((s) => [s.workspaceId, s]));
		const out: KnownWorkspaceFolder[] = [];
		for (const k of host.known()) {
			const s = k.workspaceId ? summaries.get(k.workspaceId) : undefined;
			if (!k.workspaceId || k.developerHidden || s?.developerHidden) continue;
			const icon = s?.icon ?? k.icon;
			const folder: KnownWorkspaceFolder = {
				id: k.workspaceId,
				rootPath: normal(s?.rootPath ?? k.path),
				name: s?.name ?? k.name,
				available: (s?.status ?? k.status) !== 'missing'
			};
			if (icon) folder.icon = icon;
			out.push(Object.freeze(folder));
		}
		return out;
	};

	const folderOf = (idOrPath: string) => {
		const known = listKnown();
		const found =
			known.find((k) => k.id === idOrPath) ??
			(idOrPath.startsWith('/') ? known.find((k) => form(k.rootPath) === form(checkAbsolutePath(idOrPath))) : undefined);
		if (!found) throw new PluginFileError('not-found', 'Workspace Folder is not known');
		return found;
	};

	const resolve = async (ref: WorkspaceFolderFileRef): Promise<ResolvedMember> => {
		let folder: KnownWorkspaceFolder;
		let path: string | undefined;
		if (ref && 'path' in ref) {
			path = checkAbsolutePath(ref.path);
			const p = form(path);
			const owners = listKnown().filter((k) => p === form(k.rootPath) || p.startsWith(`${form(k.rootPath).replace(/\/$/, '')}/`));
			owners.sort((a, b) => b.rootPath.length - a.rootPath.length);
			if (!owners[0]) throw new PluginFileError('not-found', 'Path is not in a known Workspace Folder', path);
			folder = owners[0];
		} else {
			const known = listKnown().find((k) => k.id === (ref as { workspaceFolderId?: string })?.workspaceFolderId);
			if (!known) throw new PluginFileError('not-found', 'Workspace Folder is not known');
			folder = known;
		}
		let files: { id: string; path: string; name?: string; is_dir?: boolean; isDirectory?: boolean }[];
		try {
			files = await host.invoke('get_workspace_files_cmd', { path: folder.rootPath });
		} catch (err) {
			throw toPluginFileError(err, folder.rootPath);
		}
		const member = (Array.isArray(files) ? files : []).find((f) =>
			path !== undefined ? form(normal(f.path)) === form(path) : f.id === (ref as { fileId: string }).fileId
		);
		if (!member) throw new PluginFileError('not-found', 'Workspace Folder member is not indexed', path);
		const memberPath = normal(member.path);
		return {
			workspaceFolderId: folder.id,
			rootPath: folder.rootPath,
			fileId: member.id,
			path: memberPath,
			name: member.name ?? memberPath.slice(memberPath.lastIndexOf('/') + 1),
			isFolder: member.is_dir === true || member.isDirectory === true
		};
	};

	// The schema document carries no property definitions: they come from the property list, and
	// a Tags property's options are the global tags its values name.
	const schemaOf = async (root: string): Promise<{ version?: number; properties: StoredProperty[] }> => {
		try {
			const [schema, rows] = await Promise.all([
				host.invoke<{ version?: number }>('get_workspace_schema_cmd', { path: root }),
				host.invoke<PropertyRow[]>('get_properties_cmd', { workspacePath: root })
			]);
			const list = Array.isArray(rows) ? rows : [];
			const tags = list.some((p) => p.type === 'tags')
				? ((await host.invoke<{ tagId: string; label: string }[]>('list_global_tags_cmd', {})) ?? []).map((t) => ({ id: t.tagId, value: t.label }))
				: [];
			const properties = list.map((p): StoredProperty => {
				const options = p.type === 'tags' ? tags : p.config?.options?.map((o) => ({ id: o.id, value: o.value }));
				return { id: p.id, name: p.name, displayName: p.displayName, type: p.type, ...(options ? { options } : {}) };
			});
			return { version: schema?.version, properties };
		} catch (err) {
			throw toPluginFileError(err, root);
		}
	};
	const findProperty = (schema: { properties: StoredProperty[] }, id: string) => {
		const property =
			schema.properties?.find((p) => p.id === id) ??
			(['tags', 'rating', 'calendar'].includes(id) ? schema.properties?.find((p) => p.type === id) : undefined);
		if (!property) throw new PluginFileError('not-found', `Unknown Workspace Folder property "${id}"`);
		return property;
	};

	const readValue = async (ref: WorkspaceFolderFileRef, propertyId: string) => {
		const member = await resolve(ref);
		const property = findProperty(await schemaOf(member.rootPath), propertyId);
		let stored: Stored;
		try {
			stored = await host.invoke('get_file_property_value_cmd', { workspacePath: member.rootPath, filePath: member.path, propertyId: property.id });
		} catch (err) {
			throw toPluginFileError(err, member.path);
		}
		return { property, value: storedToPublic(property, stored) };
	};

	const writeValues = async (ref: WorkspaceFolderFileRef, writes: { propertyId: string; value: unknown }[]) => {
		const member = await resolve(ref);
		const schema = await schemaOf(member.rootPath);
		const mutations = (Array.isArray(writes) ? writes : []).map((w) => {
			const property = findProperty(schema, w.propertyId);
			return { propertyId: property.id, value: publicToStored(property, w.value ?? null) };
		});
		try {
			await host.invoke('set_file_property_values_atomic_cmd', { workspacePath: member.rootPath, filePath: member.path, filename: member.name, mutations });
		} catch (err) {
			throw toPluginFileError(err, member.path);
		}
	};

	return {
		async isWorkspaceFolder(path: string): Promise<boolean> {
			needRead();
			const given = checkAbsolutePath(path);
			let p = given;
			if (host.check) {
				try {
					p = (await host.check(given)).path;
				} catch (err) {
					const failure = toPluginFileError(err, given);
					// Nothing there is no Workspace Folder.
					if (failure.code === 'not-found') return false;
					throw failure;
				}
			}
			if (host.isWorkspaceFolder) return host.isWorkspaceFolder(p);
			return (await host.invoke('is_workspace_cmd', { path: p })) === true;
		},
		async listKnown(): Promise<KnownWorkspaceFolder[]> {
			needRead();
			return listKnown();
		},
		async getSchema(idOrPath: string) {
			needRead();
			const folder = folderOf(String(idOrPath));
			const schema = await schemaOf(folder.rootPath);
			return Object.freeze({
				version: schema.version,
				properties: (schema.properties ?? []).map((p) => {
					const out: { -readonly [K in keyof WorkspaceFolderPropertyDefinition]: WorkspaceFolderPropertyDefinition[K] } = {
						id: p.id,
						name: p.name,
						displayName: p.displayName ?? p.name,
						type: (PUBLIC_TYPES[p.type] ?? p.type) as WorkspaceFolderPropertyType,
						derived: p.type === 'rollup' || p.type === 'formula'
					};
					if (p.options) out.options = p.options.map((o) => Object.freeze({ id: o.id, name: o.value }));
					return Object.freeze(out);
				})
			});
		},
		async getPropertyValue(ref: WorkspaceFolderFileRef, propertyId: string) {
			needRead();
			return (await readValue(ref, propertyId)).value as WorkspaceFolderPropertyValue;
		},
		async setPropertyValue(ref: WorkspaceFolderFileRef, propertyId: string, value: unknown) {
			needWrite();
			await writeValues(ref, [{ propertyId, value }]);
		},
		async setPropertyValues(ref: WorkspaceFolderFileRef, writes: WorkspaceFolderPropertyWrite[]) {
			needWrite();
			await writeValues(ref, writes);
		},
		async getTags(ref: WorkspaceFolderFileRef): Promise<string[]> {
			needRead();
			const { property, value } = await readValue(ref, 'tags');
			const selected = new Set(Array.isArray(value) ? value : []);
			return (property.options ?? []).filter((o) => selected.has(o.id)).map((o) => o.value);
		},
		async setTags(ref: WorkspaceFolderFileRef, tags: string[]) {
			needWrite();
			const member = await resolve(ref);
			const names = [...new Set((Array.isArray(tags) ? tags : []).map((t) => String(t).trim()).filter(Boolean))];
			try {
				await host.invoke('set_workspace_folder_tags_cmd', { workspacePath: member.rootPath, filePath: member.path, filename: member.name, tags: names });
			} catch (err) {
				throw toPluginFileError(err, member.path);
			}
		},
		async getRating(ref: WorkspaceFolderFileRef): Promise<number | null> {
			needRead();
			const { value } = await readValue(ref, 'rating');
			return typeof value === 'number' ? value : null;
		},
		async setRating(ref: WorkspaceFolderFileRef, rating: number | null) {
			needWrite();
			if (rating !== null && (typeof rating !== 'number' || !Number.isFinite(rating) || rating < 0 || rating > 5))
				throw conflict('Rating must be between 0 and 5');
			await writeValues(ref, [{ propertyId: 'rating', value: rating }]);
		},
		async getCalendar(ref: WorkspaceFolderFileRef) {
			needRead();
			return (await readValue(ref, 'calendar')).value as WorkspaceFolderCalendarValue | null;
		},
		async setCalendar(ref: WorkspaceFolderFileRef, value: unknown) {
			needWrite();
			await writeValues(ref, [{ propertyId: 'calendar', value }]);
		},
		async openPage(ref: WorkspaceFolderFileRef, options: { focusEditor?: boolean; sourcePaneId?: string } = {}) {
			needRead();
			if (!host.openPage) throw new PluginFileError('unsupported', 'Pages cannot be opened in this window');
			const paneId = typeof options?.sourcePaneId === 'string' && host.hasPane?.(options.sourcePaneId) ? options.sourcePaneId : undefined;
			let member: ResolvedMember;
			try {
				member = await resolve(ref);
			} catch (err) {
				// A path outside every Workspace Folder may become one, but only for a plug-in that may write.
				const creatable = ref && 'path' in ref && err instanceof PluginFileError && err.code === 'not-found' && access.write && paneId && host.openPageFromPane;
				if (!creatable) throw err;
				const path = checkAbsolutePath(ref.path);
				let entry: { path: string; name: string; is_dir: boolean; is_file: boolean };
				try {
					// The folder that may become a Workspace Folder is the one the core's check resolved.
					const at = host.check ? (await host.check(path)).path : path;
					entry = await host.invoke('get_path_entry_cmd', { path: at });
				} catch (cause) {
					throw toPluginFileError(cause, path);
				}
				if (!(await host.openPageFromPane!(paneId!, entry))) throw new PluginFileError('aborted', 'Workspace Folder creation was cancelled', path);
				return;
			}
			await host.openPage(member, { focusEditor: options?.focusEditor === true, sourcePaneId: paneId });
		}
	};
}
