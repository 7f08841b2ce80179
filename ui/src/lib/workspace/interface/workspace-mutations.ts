// The write side of a pane's Workspace: value writes through the shared record, each announced
// to the other panes, and the rating and tags helpers that renames and moves carry along.
import { normalizeProperty, type PropertyConfig, type PropertyDef, type PropertyOption, type PropertyValue, type RelationTarget } from '../model/workspace-fields';
import type { SavedViewRecord, WorkspaceBatchMutationResult, WorkspaceFile, WorkspaceMutationResult } from '../model/workspace-types';
import { formulaPersistenceErrorMessage } from '../model/formula-services';
import { localDateMsToUtcCivilMs } from '../formatting/calendar-days';
import { comparisonPath, leafName, samePath } from './cell-keys';
import { WORKSPACE_EVENTS } from './workspace-events';
import type { WorkspaceManager } from './workspace-manager.svelte';

export interface WorkspacePropertyValueMutation {
	propertyId: string;
	value: PropertyValue | null;
}

// The cross-workspace index lists tags, ratings and calendar dates.
const INDEXED_VALUE_TYPES = new Set(['tags', 'rating', 'calendar']);
const indexesValue = (manager: WorkspaceManager, propertyId: string) => INDEXED_VALUE_TYPES.has(propertyId) || INDEXED_VALUE_TYPES.has(manager.getProperty(propertyId)?.type ?? '');

function emitDeltas(manager: WorkspaceManager, cells: WorkspaceMutationResult['cell'][], dependentDeltas: WorkspaceMutationResult['dependentDeltas']): void {
	if (cells.some((cell) => cell && indexesValue(manager, cell.propertyId))) tagsInvalidated(manager);
	// Rollups reading the written cells are refetched here too: the pane that wrote ignores its own event.
	manager.env.repository?.invalidateDerivedForDeltas?.([...cells, ...(dependentDeltas ?? [])]);
	const bus = manager.env.events;
	if (!bus) return;
	cells.forEach((cell, i) => bus.emit(WORKSPACE_EVENTS.values, { kind: 'delta', sourcePaneId: manager.paneId, cell, dependentDeltas: i === 0 ? dependentDeltas : [] }));
}

const tagsInvalidated = (manager: WorkspaceManager) => manager.env.tagIndex?.()?.invalidateAllWorkspacesTagIndex();

/** The core's text of a failed write, for the callers that show it. */
export const writeErrorText = (e: unknown) => (typeof e === 'string' && e.trim() ? e.trim() : e instanceof Error && e.message.trim() ? e.message.trim() : 'Unknown error');

/** A write's member and how its write is sent. */
interface MemberWrite {
	fileId: string;
	record: NonNullable<WorkspaceManager['record']>;
	send<T>(write: (at: { filePath: string; filename: string }) => Promise<T>): () => Promise<T>;
}

/**
 * The write of `fileId`, the member an editor named by the path it saw (`seen`). The write goes to
 * the path the member is at when it is sent (after the cell's earlier writes); one the core refuses
 * because the member moved before the record heard of it is sent once more to its new path.
 */
function memberWrite(manager: WorkspaceManager, fileId: string | undefined, seen: { filePath: string; filename: string }): MemberWrite | null {
	const record = manager.record;
	if (!fileId || !record) return null;
	const at = () => {
		const now = record.filePathForId(fileId);
		return !now || samePath(now, seen.filePath) ? seen : { filePath: now, filename: leafName(now) };
	};
	return {
		fileId,
		record,
		send: (write) => async () => {
			const first = at();
			try {
				return await write(first);
			} catch (e) {
				await readMembers(manager).catch(() => {});
				const next = at();
				if (samePath(next.filePath, first.filePath)) throw e;
				return write(next);
			}
		}
	};
}

/** Reads the members and their paths from the core into the record (a rename it made may not have reached the record yet). */
async function readMembers(manager: WorkspaceManager): Promise<void> {
	const workspacePath = manager.workspacePath;
	const record = manager.record;
	if (!workspacePath || !record) return;
	const files = await manager.env.channel.invoke<WorkspaceFile[]>('get_workspace_files_cmd', { path: workspacePath });
	// The pane went on to another Workspace Folder meanwhile.
	if (!Array.isArray(files) || record !== manager.record) return;
	record.updateFiles(files);
	if (manager.currentWorkspace) manager.currentWorkspace = { ...manager.currentWorkspace, files: record.workspaceFiles };
}

/**
 * The member a write names by a path no member of the record holds: the one the core finds or
 * registers there (a new file at a renamed member's old name is a member of its own), else the one
 * renamed or moved from there since the editor saw it.
 */
const unlistedMember = async (manager: WorkspaceManager, filePath: string) => (await manager.resolveFileId(filePath)) ?? manager.record?.memberIdAt(filePath);

/** The path a member named by an editor's path is at now. */
const memberPathNow = (manager: WorkspaceManager, filePath: string) => {
	const fileId = manager.record?.memberIdAt(filePath);
	return (fileId && manager.pathForFileId(fileId)) || filePath;
};

export async function setPropertyValue(
	manager: WorkspaceManager,
	filePath: string,
	filename: string,
	propertyId: string,
	value: PropertyValue | null,
	onError?: (message: string) => void
): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (!manager.isInWorkspace || !workspacePath) return false;
	const member = memberWrite(manager, manager.fileIdForPath(filePath) ?? (await unlistedMember(manager, filePath)), { filePath, filename });
	if (!member) return false;
	try {
		const result = await member.record.mutateCell(
			{ fileId: member.fileId, propertyId },
			value,
			member.send((at) => manager.env.channel.invoke<WorkspaceMutationResult>('set_file_property_value_cmd', { workspacePath, ...at, propertyId, value }))
		);
		emitDeltas(manager, [result.cell], result.dependentDeltas ?? []);
		return true;
	} catch (e) {
		onError?.(writeErrorText(e));
		return false;
	}
}

export async function setPropertyValuesAtomic(manager: WorkspaceManager, filePath: string, filename: string, mutations: readonly WorkspacePropertyValueMutation[]): Promise<boolean> {
	if (mutations.length === 0 || !manager.isInWorkspace || !manager.workspacePath) return false;
	const member = memberWrite(manager, manager.fileIdForPath(filePath) ?? (await unlistedMember(manager, filePath)), { filePath, filename });
	return member ? writeMemberValues(manager, member, mutations) : false;
}

async function writeMemberValues(
	manager: WorkspaceManager,
	member: MemberWrite,
	mutations: readonly WorkspacePropertyValueMutation[],
	onError?: (message: string) => void
): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (mutations.length === 0 || !workspacePath) return false;
	// The last value of a property wins, at the place of its first mention.
	const order: string[] = [];
	const values = new Map<string, PropertyValue | null>();
	for (const m of mutations) {
		if (!values.has(m.propertyId)) order.push(m.propertyId);
		values.set(m.propertyId, m.value);
	}
	const deduped = order.map((propertyId) => ({ propertyId, value: values.get(propertyId) ?? null }));
	try {
		const result = await member.record.mutateCells(
			deduped.map((m) => ({ key: { fileId: member.fileId, propertyId: m.propertyId }, value: m.value })),
			member.send((at) => manager.env.channel.invoke<WorkspaceBatchMutationResult>('set_file_property_values_atomic_cmd', { workspacePath, ...at, mutations: deduped }))
		);
		emitDeltas(manager, result.cells ?? [], result.dependentDeltas ?? []);
		return true;
	} catch (e) {
		onError?.(writeErrorText(e));
		return false;
	}
}

/** A member's stored value of a property, read from the core first when the record has not read it. */
async function storedValue(record: MemberWrite['record'], fileId: string, propertyId: string): Promise<PropertyValue | null> {
	let state = record.state(fileId, propertyId);
	if (state.status !== 'ready') {
		await record.request([{ fileId, propertyId }], 'semantic');
		state = record.state(fileId, propertyId);
	}
	if (state.status === 'ready') return state.value;
	throw new Error(state.status === 'error' ? state.error : 'Its value could not be read');
}

/**
 * Writes values worked out from the stored ones (a card moved between columns, a date moved on the
 * calendar): `change` gets the values of the member the write goes to, read first where the record
 * has not read them, never an empty read of a path the member has just left, and answers the new
 * values, or undefined to leave them. Answers whether it wrote, or undefined when it had nothing to write.
 */
export async function changePropertyValues(
	manager: WorkspaceManager,
	filePath: string,
	filename: string,
	propertyIds: readonly string[],
	change: (stored: (propertyId: string) => PropertyValue | null) => readonly WorkspacePropertyValueMutation[] | undefined,
	onError?: (message: string) => void
): Promise<boolean | undefined> {
	if (!manager.isInWorkspace || !manager.workspacePath) return false;
	const member = memberWrite(manager, manager.fileIdForPath(filePath) ?? (await unlistedMember(manager, filePath)), { filePath, filename });
	if (!member) return false;
	const stored = new Map<string, PropertyValue | null>();
	try {
		for (const id of propertyIds) stored.set(id, await storedValue(member.record, member.fileId, id));
	} catch (e) {
		onError?.(writeErrorText(e));
		return false;
	}
	const mutations = change((id) => stored.get(id) ?? null);
	if (!mutations || mutations.length === 0) return undefined;
	return writeMemberValues(manager, member, mutations, onError);
}

export async function clearPropertyValue(manager: WorkspaceManager, filePath: string, propertyId: string): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	// Clearing a path that is no member has nothing to clear, and must not register it.
	const member = workspacePath ? memberWrite(manager, manager.record?.memberIdAt(filePath), { filePath, filename: leafName(filePath) }) : null;
	if (!member) return false;
	try {
		const result = await member.record.mutateCell(
			{ fileId: member.fileId, propertyId },
			null,
			member.send((at) => manager.env.channel.invoke<WorkspaceMutationResult>('clear_file_property_value_cmd', { workspacePath, filePath: at.filePath, propertyId }))
		);
		emitDeltas(manager, [result.cell], result.dependentDeltas ?? []);
		return true;
	} catch {
		return false;
	}
}

const firstOfType = (manager: WorkspaceManager, type: string): PropertyDef | undefined => manager.properties.find((p) => p.type === type);

/**
 * Ratings and tags of the active pane's Workspace Folder, as renames, flattening and trash use them.
 * Members are looked up by path in the core before each step: after the core moved a member, the
 * record's old path must not reach the moved member's cells.
 */
export class RatingsAndTags {
	readonly #manager: () => WorkspaceManager | undefined;

	constructor(manager: () => WorkspaceManager | undefined) {
		this.#manager = manager;
	}

	async #memberId(manager: WorkspaceManager, path: string): Promise<string | undefined> {
		const workspacePath = manager.workspacePath;
		if (!workspacePath) return undefined;
		try {
			const files = await manager.env.channel.invoke<WorkspaceFile[]>('get_workspace_files_cmd', { path: workspacePath });
			if (!Array.isArray(files)) return undefined;
			manager.record?.updateFiles(files);
			const cp = comparisonPath(path);
			return files.find((f) => comparisonPath(f.path) === cp)?.id;
		} catch {
			return undefined;
		}
	}

	async #read(path: string, type: string): Promise<PropertyValue | undefined> {
		const manager = this.#manager();
		const property = manager && firstOfType(manager, type);
		const record = manager?.record;
		if (!manager || !property || !record) return undefined;
		const fileId = await this.#memberId(manager, path);
		if (!fileId) return undefined;
		await record.request([{ fileId, propertyId: property.id }], 'semantic');
		return record.value(fileId, property.id);
	}

	async getRating(path: string): Promise<number> {
		return (await this.#read(path, 'rating'))?.valueNumber ?? 0;
	}

	async setRating(path: string, rating: number): Promise<void> {
		const manager = this.#manager();
		const property = manager && firstOfType(manager, 'rating');
		if (!manager || !property) return;
		const value = Math.min(5, Math.max(0, Math.round(Number.isFinite(rating) ? rating : 0)));
		const member = await this.#memberId(manager, path);
		// Clearing a path that is no member has nothing to clear, and must not register it.
		if (value === 0 && !member) return;
		await setPropertyValue(manager, path, leafName(path), property.id, { valueNumber: value });
	}

	async getTagNames(path: string): Promise<string[]> {
		const manager = this.#manager();
		const property = manager && firstOfType(manager, 'tags');
		const value = await this.#read(path, 'tags');
		if (!property || !value) return [];
		return (value.selectedOptions ?? []).flatMap((id) => {
			const option = property.options?.find((o) => o.id === id);
			return option ? [option.value] : [];
		});
	}

	async setTagNames(path: string, names: readonly string[]): Promise<void> {
		const manager = this.#manager();
		const property = manager && firstOfType(manager, 'tags');
		if (!manager || !property) return;
		const wanted: string[] = [];
		for (const raw of names) {
			const name = raw.trim();
			if (name && !wanted.some((w) => w.toLowerCase() === name.toLowerCase())) wanted.push(name);
		}
		const member = await this.#memberId(manager, path);
		if (wanted.length === 0 && !member) return;
		const ids: string[] = [];
		for (const name of wanted) {
			const option = property.options?.find((o) => o.value.toLowerCase() === name.toLowerCase());
			if (option) ids.push(option.id);
			else {
				// Through the option step, so the property's options hold the new tag as soon as it is written.
				const added = await addPropertyOption(manager, property.id, name, { kind: 'theme', token: 'gray' });
				if (added) ids.push(added.id);
			}
		}
		await setPropertyValue(manager, path, leafName(path), property.id, { selectedOptions: ids });
	}
}

// Schema changes

const GLOBAL_TYPES: Record<string, string> = { tags: 'Tags', rating: 'Rating', calendar: 'Calendar' };

export interface PropertyMutationEnvironment {
	toastError?(message: string): void;
}

const isTagsProperty = (p: PropertyDef | undefined, propertyId: string) => propertyId === 'tags' || p?.type === 'tags';
const marksTagIndex = (p: PropertyDef | undefined) => p?.type === 'tags' || p?.type === 'multi-select';

/** Creates a property: an optimistic definition first, the core's one after; a failure removes it again. */
export async function createProperty(
	manager: WorkspaceManager,
	displayName: string,
	type: string,
	config: PropertyDef['config'] = null,
	env: PropertyMutationEnvironment = {}
): Promise<PropertyDef | undefined> {
	manager.lastPropertyMutationError = null;
	const fail = (message: string) => {
		manager.lastPropertyMutationError = message;
		env.toastError?.(message);
		return undefined;
	};
	const workspacePath = manager.workspacePath;
	if (!manager.isInWorkspace || !workspacePath) return fail('Open a Workspace Folder before adding a property.');
	if (GLOBAL_TYPES[type] && manager.properties.some((p) => p.type === type)) return fail(`This Workspace Folder already has a ${GLOBAL_TYPES[type]} property.`);
	const propertyId = GLOBAL_TYPES[type] ? type : crypto.randomUUID();
	const before = manager.properties;
	const optimistic: PropertyDef = { id: propertyId, name: displayName, displayName, type, sortOrder: before.length, config };
	manager.setPropertyList([...before, optimistic]);
	manager.showPropertyColumn(propertyId, false);
	try {
		const created = await manager.env.channel.invoke<PropertyDef>('create_property_cmd', {
			workspacePath,
			propertyId,
			name: propertyId,
			displayName,
			propertyType: type,
			config: config ?? null
		});
		const list = manager.properties.filter((p) => p.id !== propertyId);
		manager.commitPropertyList([...list, normalizeProperty(created)]);
		manager.showPropertyColumn(created.id, true);
		// Cells asked for while the property was only optimistic came back without a result; ask again.
		if (type === 'formula' || type === 'rollup') manager.record?.invalidateDerivedCells({ allPropertyIds: new Set([created.id]), filePropertyIds: new Map() });
		if (type === 'tags' || type === 'multi-select') tagsInvalidated(manager);
		return manager.getProperty(created.id);
	} catch (e) {
		manager.setPropertyList(manager.properties.filter((p) => p.id !== propertyId));
		return fail(formulaPersistenceErrorMessage(e, 'Could not create the property.'));
	}
}

export interface RelationPropertyCreation {
	displayName: string;
	targetWorkspacePath: string;
	targetWorkspaceId?: string;
	direction: 'one-way' | 'two-way';
	counterpartDisplayName?: string;
}

const propertiesChanged = (manager: WorkspaceManager, workspaceIds: readonly (string | null | undefined)[]) => {
	const ids = [...new Set(workspaceIds.filter((id): id is string => typeof id === 'string' && id !== ''))];
	manager.env.events?.emit(WORKSPACE_EVENTS.properties, { workspaceIds: ids, sourcePaneId: manager.paneId });
};

/**
 * A pair within this workspace: the pane that changed it hears no event of its own, so it reads its
 * properties again, showing the counterpart's column when one was made.
 */
async function rereadOwnPair(manager: WorkspaceManager, counterpartWorkspaceId: string | null | undefined, shownCounterpartId?: string | null): Promise<void> {
	const record = manager.record;
	if (!record || !counterpartWorkspaceId || counterpartWorkspaceId !== record.workspaceId) return;
	try {
		await manager.env.repository?.refresh(record);
		if (record !== manager.record) return;
		manager.setPropertyList(record.snapshot.properties);
		if (shownCounterpartId && manager.getProperty(shownCounterpartId)) manager.showPropertyColumn(shownCounterpartId, true);
	} catch (e) {
		console.error('Failed to refresh Relation Property changes', e);
	}
}

/** Creates a Relation Property, and its counterpart in the target workspace when two-way. */
export async function createRelationProperty(
	manager: WorkspaceManager,
	creation: RelationPropertyCreation,
	env: PropertyMutationEnvironment = {}
): Promise<PropertyDef | undefined> {
	manager.lastPropertyMutationError = null;
	const fail = (message: string) => {
		manager.lastPropertyMutationError = message;
		env.toastError?.(message);
		return undefined;
	};
	const workspacePath = manager.workspacePath;
	if (!manager.isInWorkspace || !workspacePath) return fail('Open a Workspace Folder before adding a Relation Property.');
	try {
		const result = await manager.env.channel.invoke<{ property: PropertyDef; counterpartWorkspaceId?: string | null }>('create_relation_property_cmd', {
			workspacePath,
			targetWorkspacePath: creation.targetWorkspacePath,
			displayName: creation.displayName,
			counterpartDisplayName: creation.counterpartDisplayName ?? null,
			direction: creation.direction
		});
		const property = result.property;
		manager.commitPropertyList([...manager.properties.filter((p) => p.id !== property.id), property]);
		manager.showPropertyColumn(property.id, true);
		if (result.counterpartWorkspaceId) {
			propertiesChanged(manager, [manager.workspaceId, result.counterpartWorkspaceId]);
			await rereadOwnPair(manager, result.counterpartWorkspaceId, property.config?.relationCounterpartPropertyId as string | undefined);
		}
		return manager.getProperty(property.id);
	} catch (e) {
		return fail(formulaPersistenceErrorMessage(e, 'Could not create the Relation Property.'));
	}
}

interface RelationPairLifecycleResult {
	property?: PropertyDef | null;
	affectedWorkspaceIds?: string[];
}

/** Gives a one-way Relation a counterpart in its target workspace. */
export async function convertRelationToTwoWay(manager: WorkspaceManager, propertyId: string, counterpartDisplayName: string): Promise<boolean> {
	manager.lastPropertyMutationError = null;
	const workspacePath = manager.workspacePath;
	if (!workspacePath) return false;
	try {
		const result = await manager.env.channel.invoke<RelationPairLifecycleResult>('convert_relation_to_two_way_cmd', { workspacePath, propertyId, counterpartDisplayName });
		const property = result?.property;
		if (property) manager.commitPropertyList(manager.properties.map((p) => (p.id === propertyId ? property : p)));
		propertiesChanged(manager, result?.affectedWorkspaceIds ?? []);
		const config = property?.config;
		await rereadOwnPair(manager, config?.relationCounterpartWorkspaceId as string | undefined, config?.relationCounterpartPropertyId as string | undefined);
		return true;
	} catch (e) {
		manager.lastPropertyMutationError = formulaPersistenceErrorMessage(e, 'Could not convert the Relation Property.');
		return false;
	}
}

/** Dissolves a two-way pair, keeping this side, the counterpart, or neither. */
export async function changeTwoWayRelation(manager: WorkspaceManager, propertyId: string, keep: 'this' | 'counterpart' | 'none'): Promise<boolean> {
	manager.lastPropertyMutationError = null;
	const workspacePath = manager.workspacePath;
	if (!workspacePath) return false;
	const pairedIn = manager.getProperty(propertyId)?.config?.relationCounterpartWorkspaceId as string | undefined;
	try {
		const result = await manager.env.channel.invoke<RelationPairLifecycleResult>('change_two_way_relation_cmd', { workspacePath, propertyId, keep });
		const property = result?.property;
		if (keep === 'this' && property) manager.commitPropertyList(manager.properties.map((p) => (p.id === propertyId ? property : p)));
		else {
			manager.commitPropertyList(manager.properties.filter((p) => p.id !== propertyId));
			manager.record?.deleteProperty(propertyId);
		}
		propertiesChanged(manager, result?.affectedWorkspaceIds ?? []);
		await rereadOwnPair(manager, pairedIn);
		return true;
	} catch (e) {
		manager.lastPropertyMutationError = formulaPersistenceErrorMessage(e, 'Could not update the Two-way Relation.');
		return false;
	}
}

const outputKind = (config: PropertyConfig | null | undefined) => config?.formula?.outputType?.kind ?? null;

/** Changes a property's name, icon or configuration; a Formula's is planned first. */
export async function updateProperty(
	manager: WorkspaceManager,
	propertyId: string,
	patch: { displayName?: string; icon?: string | null; config?: PropertyDef['config'] }
): Promise<boolean> {
	manager.lastPropertyMutationError = null;
	const workspacePath = manager.workspacePath;
	if (!manager.isInWorkspace || !workspacePath) {
		manager.lastPropertyMutationError = 'Open a Workspace Folder before updating a property.';
		return false;
	}
	if (patch.displayName === undefined && patch.icon === undefined && patch.config === undefined) return true;
	const property = manager.getProperty(propertyId);
	// The core keeps the built-in names of Tags, Rating and Calendar: a rename would seem to work and come back.
	if (patch.displayName !== undefined && GLOBAL_TYPES[propertyId] && patch.displayName !== GLOBAL_TYPES[propertyId]) {
		manager.lastPropertyMutationError = `${GLOBAL_TYPES[propertyId]} is shared by every Workspace Folder and keeps its name.`;
		return false;
	}
	try {
		if (property?.type === 'formula' && patch.config?.formula) {
			// The planner reads the parser and the catalogue, which load with the formula editor.
			const [{ planFormulaRetype }, { normalizeFormulaSavedViewsConsumers }] = await Promise.all([
				import('../formula/formula-dependencies.logic'),
				import('../formula/formula-consumers.logic')
			]);
			const plan = planFormulaRetype(manager.properties, propertyId, patch.config);
			if (!plan.ok) {
				manager.lastPropertyMutationError = plan.diagnostics[0]?.message ?? 'The Formula output type is incompatible with a dependent Formula.';
				return false;
			}
			const formulaConfigs = Object.fromEntries(plan.updates.map((u) => [u.propertyId, u.config]));
			const answer = await manager.env.channel.invoke<{ semanticChanged?: boolean }>('update_formula_property_cmd', {
				workspacePath,
				propertyId,
				formulaConfigs,
				...(patch.displayName !== undefined ? { displayName: patch.displayName } : {}),
				...(patch.icon !== undefined ? { icon: patch.icon } : {})
			});
			const configs = new Map(plan.updates.map((u) => [u.propertyId, u.config]));
			const before = new Map(manager.properties.map((p) => [p.id, p]));
			manager.commitPropertyList(manager.properties.map((p) => (configs.has(p.id) ? withPatch({ ...p, config: configs.get(p.id) }, p.id === propertyId ? patch : {}) : p)));
			const retyped = plan.updates.filter((u) => outputKind(before.get(u.propertyId)?.config) !== outputKind(u.config)).map((u) => u.propertyId);
			if (retyped.length > 0) repairFormulaViewConsumers(manager, retyped, normalizeFormulaSavedViewsConsumers);
			if (answer?.semanticChanged) await invalidateDerivedForProperty(manager, propertyId);
			return true;
		}
		await manager.env.channel.invoke('update_property_cmd', {
			workspacePath,
			propertyId,
			...(patch.displayName !== undefined ? { displayName: patch.displayName } : {}),
			...(patch.icon !== undefined ? { icon: patch.icon } : {}),
			...(patch.config !== undefined ? { config: patch.config } : {})
		});
		manager.commitPropertyList(manager.properties.map((p) => (p.id === propertyId ? withPatch(p, patch) : p)));
		if (patch.config !== undefined) await invalidateDerivedForProperty(manager, propertyId);
		return true;
	} catch (e) {
		manager.lastPropertyMutationError = formulaPersistenceErrorMessage(e, 'Could not update the property.');
		return false;
	}
}

function withPatch(p: PropertyDef, patch: { displayName?: string; icon?: string | null; config?: PropertyDef['config'] }): PropertyDef {
	const next: PropertyDef = { ...p };
	if (patch.displayName !== undefined) next.displayName = next.name = patch.displayName;
	if (patch.icon === null) delete next.icon;
	else if (patch.icon !== undefined) next.icon = patch.icon;
	if (patch.config !== undefined) {
		next.config = patch.config;
		// A Formula's output kind is read at the top as well; a retype changes it.
		if (p.type === 'formula') {
			const kind = patch.config?.formula?.outputType?.kind;
			if (typeof kind === 'string') next.outputKind = kind;
			else delete next.outputKind;
		}
		// A Rollup's output type is read at the top as well; a new calculation changes it.
		if (p.type === 'rollup') {
			const output = patch.config?.rollupOutputType;
			if (typeof output === 'string') next.rollupOutputType = output;
			else delete next.rollupOutputType;
		}
	}
	return next;
}

/** Saved views stored again in the background; failures are logged under their label. */
function storeSavedViews(manager: WorkspaceManager, views: readonly SavedViewRecord[], label: string): Promise<void> {
	const root = manager.workspacePath;
	const save = manager.env.saveWorkspaceView;
	if (!root || !save || views.length === 0) return Promise.resolve();
	return Promise.all(views.map((v) => save(root, v).catch((e: unknown) => console.error(label, e)))).then(() => manager.savedViewsStored());
}

/** A Formula's output type changed: saved views and the live view stop using it where it no longer fits, and every pane hears it. */
function repairFormulaViewConsumers(
	manager: WorkspaceManager,
	retyped: readonly string[],
	normalize: (views: readonly SavedViewRecord[], properties: readonly PropertyDef[], ids: ReadonlySet<string>) => { views: SavedViewRecord[]; changed: SavedViewRecord[] }
): void {
	const ids = new Set(retyped);
	const { views, changed } = normalize(manager.savedViews as SavedViewRecord[], manager.properties, ids);
	manager.patchSchemaSavedViews(views);
	void storeSavedViews(manager, changed, 'Formula saved-view normalization');
	manager.env.events?.emit(WORKSPACE_EVENTS.formulaOutputTypes, {
		workspaceId: manager.workspaceId,
		workspacePath: manager.workspacePath,
		propertyIds: [...ids],
		savedViews: views,
		sourcePaneId: manager.paneId
	});
}

/** Deletes a property: its derived values repaired, its cells and column gone, a Calendar's views placed by modified date. */
export async function deleteProperty(manager: WorkspaceManager, propertyId: string): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (!manager.isInWorkspace || !workspacePath) return false;
	const property = manager.getProperty(propertyId);
	try {
		await manager.env.channel.invoke('delete_property_cmd', { workspacePath, propertyId });
	} catch {
		return false;
	}
	await invalidateDerivedForProperty(manager, propertyId);
	manager.commitPropertyList(manager.properties.filter((p) => p.id !== propertyId));
	if (property?.type === 'calendar') {
		const views = manager.savedViews as SavedViewRecord[];
		const changed = views.filter((v) => v.calendarDateSource === propertyId).map((v) => ({ ...v, calendarDateSource: 'modified' }));
		if (changed.length > 0) {
			const byId = new Map(changed.map((v) => [v.id, v]));
			manager.patchSchemaSavedViews(views.map((v) => byId.get(v.id) ?? v));
			await storeSavedViews(manager, changed, 'Calendar saved-view fallback');
		}
		manager.resetCalendarDateSource(propertyId);
	}
	manager.record?.deleteProperty(propertyId);
	if (marksTagIndex(property)) tagsInvalidated(manager);
	return true;
}

// Options

const tagsCatalog = (manager: WorkspaceManager) => manager.env.globalTags?.();

/** The tags property's options come from the profile's catalog again. */
function remergeTags(manager: WorkspaceManager): void {
	manager.commitPropertyList(manager.properties);
	tagsInvalidated(manager);
}

function withOptions(manager: WorkspaceManager, propertyId: string, change: (options: PropertyOption[]) => PropertyOption[]): void {
	manager.commitPropertyList(manager.properties.map((p) => (p.id === propertyId ? { ...p, options: change(p.options ?? []) } : p)));
}

const optionOwner = (manager: WorkspaceManager, optionId: string) => manager.properties.find((p) => p.options?.some((o) => o.id === optionId));

export async function addPropertyOption(
	manager: WorkspaceManager,
	propertyId: string,
	value: string,
	color?: unknown,
	optionId?: string,
	icon?: string | null
): Promise<PropertyOption | undefined> {
	manager.lastPropertyMutationError = null;
	const fail = (error?: unknown) => {
		manager.lastPropertyMutationError = formulaPersistenceErrorMessage(error, `Could not add the option "${value}".`);
		return undefined;
	};
	const workspacePath = manager.workspacePath;
	if (!workspacePath) return fail('Open a Workspace Folder before adding an option.');
	const property = manager.getProperty(propertyId);
	try {
		if (isTagsProperty(property, propertyId)) {
			const option = await tagsCatalog(manager)?.upsertOption?.({ id: optionId ?? crypto.randomUUID(), value, color, icon: icon ?? null });
			if (!option) return fail();
			remergeTags(manager);
			await invalidateDerivedForProperty(manager, propertyId);
			return option;
		}
		const option = await manager.env.channel.invoke<PropertyOption>('add_property_option_cmd', {
			workspacePath,
			propertyId,
			value,
			...(color !== undefined ? { color } : {}),
			...(optionId !== undefined ? { optionId } : {}),
			...(icon !== undefined ? { icon } : {})
		});
		withOptions(manager, propertyId, (options) => [...options.filter((o) => o.id !== option.id), option]);
		if (marksTagIndex(property)) tagsInvalidated(manager);
		await invalidateDerivedForProperty(manager, propertyId);
		return option;
	} catch (error) {
		return fail(error);
	}
}

/** An option a person typed: a refusal is told to them, and nothing is added. */
export async function addTypedPropertyOption(
	manager: WorkspaceManager,
	propertyId: string,
	value: string,
	color: unknown,
	env: PropertyMutationEnvironment
): Promise<PropertyOption | undefined> {
	const option = await addPropertyOption(manager, propertyId, value, color);
	if (!option && manager.lastPropertyMutationError) env.toastError?.(manager.lastPropertyMutationError);
	return option;
}

/** Renames or recolours an option; an icon given as null is removed, an absent one kept. */
export async function updatePropertyOption(manager: WorkspaceManager, optionId: string, value: string, color?: unknown, icon?: string | null): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (!workspacePath) return false;
	const owner = optionOwner(manager, optionId);
	const current = owner?.options?.find((o) => o.id === optionId);
	const resolvedColor = color !== undefined ? color : (current?.color ?? null);
	const resolvedIcon = icon !== undefined ? icon : (current?.icon ?? null);
	try {
		if (owner && isTagsProperty(owner, owner.id)) {
			if (!(await tagsCatalog(manager)?.upsertOption?.({ id: optionId, value, color: resolvedColor, icon: resolvedIcon }))) return false;
			remergeTags(manager);
		} else {
			await manager.env.channel.invoke('update_property_option_cmd', { workspacePath, optionId, value, color: resolvedColor, icon: resolvedIcon });
			const patched = (o: PropertyOption): PropertyOption => ({ ...o, value, color: resolvedColor as PropertyOption['color'], icon: resolvedIcon });
			manager.commitPropertyList(manager.properties.map((p) => (p.options?.some((o) => o.id === optionId) ? { ...p, options: p.options.map((o) => (o.id === optionId ? patched(o) : o)) } : p)));
			if (marksTagIndex(owner)) tagsInvalidated(manager);
		}
		if (owner) await invalidateDerivedForProperty(manager, owner.id);
		return true;
	} catch {
		return false;
	}
}

export async function deletePropertyOption(manager: WorkspaceManager, optionId: string): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (!workspacePath) return false;
	const owner = optionOwner(manager, optionId);
	try {
		if (owner && isTagsProperty(owner, owner.id)) {
			if (!(await tagsCatalog(manager)?.retireTag?.(optionId))) return false;
			remergeTags(manager);
		} else {
			await manager.env.channel.invoke('delete_property_option_cmd', { workspacePath, optionId });
			if (owner) withOptions(manager, owner.id, (options) => options.filter((o) => o.id !== optionId));
			if (marksTagIndex(owner)) tagsInvalidated(manager);
		}
		if (owner) {
			// Cells that named the option are read again.
			manager.record?.invalidateDerivedCells({ allPropertyIds: new Set([owner.id]), filePropertyIds: new Map() });
			await invalidateDerivedForProperty(manager, owner.id);
		}
		return true;
	} catch {
		return false;
	}
}

/** The property's options become exactly the given ids, in that order. */
export async function reorderPropertyOptions(manager: WorkspaceManager, propertyId: string, optionIds: readonly string[]): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (!workspacePath) return false;
	try {
		await manager.env.channel.invoke('reorder_property_options_cmd', { workspacePath, propertyId, optionIds: [...optionIds] });
		withOptions(manager, propertyId, (options) => {
			const byId = new Map(options.map((o) => [o.id, o]));
			return optionIds.flatMap((id, sortOrder) => {
				const o = byId.get(id);
				return o ? [{ ...o, sortOrder }] : [];
			});
		});
		await invalidateDerivedForProperty(manager, propertyId);
		return true;
	} catch {
		return false;
	}
}

// Relations

const targetIdentity = (t: RelationTarget) => `${t.targetWorkspaceId || comparisonPath(t.workspacePath ?? '')}\u0000${t.fileId}`;

/** Replaces a file's related members; duplicates (same workspace and member) keep their first place. */
export async function setFileRelations(
	manager: WorkspaceManager,
	filePath: string,
	filename: string,
	propertyId: string,
	targets: readonly RelationTarget[],
	onError?: (message: string) => void
): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (!manager.isInWorkspace || !workspacePath) return false;
	const seen = new Set<string>();
	const unique = targets.filter((t) => {
		const id = targetIdentity(t);
		if (seen.has(id)) return false;
		seen.add(id);
		return true;
	});
	const member = memberWrite(manager, manager.fileIdForPath(filePath) ?? (await unlistedMember(manager, filePath)), { filePath, filename });
	if (!member) return false;
	const current = member.record.value(member.fileId, propertyId) ?? {};
	try {
		const result = await member.record.mutateCell(
			{ fileId: member.fileId, propertyId },
			{ ...current, relations: unique },
			member.send((at) => manager.env.channel.invoke<WorkspaceMutationResult>('set_file_relations_cmd', { workspacePath, ...at, propertyId, targets: unique }))
		);
		emitDeltas(manager, [result.cell], result.dependentDeltas ?? []);
		return true;
	} catch (e) {
		onError?.(writeErrorText(e));
		return false;
	}
}

export async function getFileRelations(manager: WorkspaceManager, filePath: string, propertyId: string): Promise<RelationTarget[]> {
	const workspacePath = manager.workspacePath;
	if (!workspacePath) return [];
	try {
		const targets = await manager.env.channel.invoke<RelationTarget[]>('get_file_relations_cmd', { workspacePath, filePath: memberPathNow(manager, filePath), propertyId });
		return Array.isArray(targets) ? targets : [];
	} catch {
		return [];
	}
}

// Global property helpers

export const getRatingProperty = (manager: WorkspaceManager) => firstOfType(manager, 'rating');
export const getTagsProperty = (manager: WorkspaceManager) => firstOfType(manager, 'tags');
export const getCalendarProperty = (manager: WorkspaceManager) => firstOfType(manager, 'calendar');
export const hasRatingProperty = (manager: WorkspaceManager) => getRatingProperty(manager) !== undefined;
export const hasTagsProperty = (manager: WorkspaceManager) => getTagsProperty(manager) !== undefined;
export const hasCalendarProperty = (manager: WorkspaceManager) => getCalendarProperty(manager) !== undefined;

/** The tags property, created under the name when there is none. */
export async function createTagsPropertyFromGlobalTags(manager: WorkspaceManager, name = 'Tags', env: PropertyMutationEnvironment = {}): Promise<PropertyDef | undefined> {
	return getTagsProperty(manager) ?? createProperty(manager, name, 'tags', null, env);
}

const CALENDAR_WORKERS = 8;

/** Seeds a Calendar property from a Date property's values; answers how many were written. */
export async function copyDatePropertyValuesToCalendar(manager: WorkspaceManager, sourcePropertyId: string, calendarPropertyId: string): Promise<number> {
	const source = manager.getProperty(sourcePropertyId);
	const calendar = manager.getProperty(calendarPropertyId);
	const record = manager.record;
	if (source?.type !== 'date' || calendar?.type !== 'calendar' || !record) return 0;
	const owner = `calendar-import-${calendarPropertyId}`;
	const files = manager.files.filter((f) => f.status === 'active');
	let written = 0;
	try {
		await manager.requestSemanticCells(
			files.map((f) => f.id),
			[sourcePropertyId],
			owner
		);
		let next = 0;
		const toStored = (ms: number | null | undefined, includeTime: boolean) => (ms == null ? ms : includeTime ? ms : localDateMsToUtcCivilMs(ms));
		const worker = async () => {
			while (next < files.length) {
				const file = files[next++];
				const value = record.value(file.id, sourcePropertyId);
				if (value?.valueDate == null) continue;
				const includeTime = value.valueDateIncludeTime === true;
				const ok = await setPropertyValue(manager, file.path, file.filename, calendarPropertyId, {
					valueDate: toStored(value.valueDate, includeTime),
					valueDateEnd: toStored(value.valueDateEnd, includeTime) ?? null,
					valueDateIncludeTime: includeTime ? true : null
				});
				if (ok) written++;
			}
		};
		await Promise.all(Array.from({ length: Math.min(CALENDAR_WORKERS, files.length) }, worker));
	} finally {
		manager.releaseSemanticDemand(owner);
	}
	return written;
}

/** After a committed schema change: the core's derived deltas, then the repository's invalidation. Failures are repaired on rebuild. */
async function invalidateDerivedForProperty(manager: WorkspaceManager, propertyId: string): Promise<void> {
	try {
		const deltas = await manager.env.channel.invoke<WorkspaceMutationResult['dependentDeltas']>('invalidate_derived_for_property_cmd', {
			workspacePath: manager.workspacePath,
			propertyId
		});
		if (Array.isArray(deltas) && deltas.length > 0) {
			manager.record?.applyCanonicalDeltas(deltas);
			manager.env.repository?.invalidateDerivedForDeltas(deltas);
			emitDeltas(manager, [deltas[0]], deltas.slice(1));
		}
	} catch {
		// The schema change has committed; derived values are rebuilt on their next read.
	}
	if (manager.workspaceId) manager.env.repository?.invalidateDerivedForPropertyChange(manager.workspaceId, propertyId);
}
