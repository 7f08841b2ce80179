// The write side of a pane's Workspace: value writes through the shared record, each announced
// to the other panes, and the rating and tags helpers that renames and moves carry along.
import type { PropertyDef, PropertyValue } from '../model/workspace-fields';
import type { WorkspaceBatchMutationResult, WorkspaceFile, WorkspaceMutationResult } from '../model/workspace-types';
import { formulaPersistenceErrorMessage, planFormulaRetype } from '../model/formula-services';
import { comparisonPath, leafName } from './cell-keys';
import { WORKSPACE_EVENTS } from './workspace-events';
import type { WorkspaceManager } from './workspace-manager.svelte';

export interface WorkspacePropertyValueMutation {
	propertyId: string;
	value: PropertyValue | null;
}

function emitDeltas(manager: WorkspaceManager, cells: WorkspaceMutationResult['cell'][], dependentDeltas: WorkspaceMutationResult['dependentDeltas']): void {
	const bus = manager.env.events;
	if (!bus) return;
	cells.forEach((cell, i) => bus.emit(WORKSPACE_EVENTS.values, { kind: 'delta', sourcePaneId: manager.paneId, cell, dependentDeltas: i === 0 ? dependentDeltas : [] }));
}

const tagsInvalidated = (manager: WorkspaceManager) => manager.env.tagIndex?.()?.invalidateAllWorkspacesTagIndex();

export async function setPropertyValue(manager: WorkspaceManager, filePath: string, filename: string, propertyId: string, value: PropertyValue | null): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (!manager.isInWorkspace || !workspacePath) return false;
	const fileId = manager.fileIdForPath(filePath) ?? (await manager.resolveFileId(filePath));
	const record = manager.record;
	if (!fileId || !record) return false;
	try {
		const result = await record.mutateCell({ fileId, propertyId }, value, () =>
			manager.env.channel.invoke<WorkspaceMutationResult>('set_file_property_value_cmd', { workspacePath, filePath, filename, propertyId, value })
		);
		if (manager.getProperty(propertyId)?.type === 'tags' || propertyId === 'tags') tagsInvalidated(manager);
		emitDeltas(manager, [result.cell], result.dependentDeltas ?? []);
		return true;
	} catch {
		return false;
	}
}

export async function setPropertyValuesAtomic(manager: WorkspaceManager, filePath: string, filename: string, mutations: readonly WorkspacePropertyValueMutation[]): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	if (mutations.length === 0 || !manager.isInWorkspace || !workspacePath) return false;
	// The last value of a property wins, at the place of its first mention.
	const order: string[] = [];
	const values = new Map<string, PropertyValue | null>();
	for (const m of mutations) {
		if (!values.has(m.propertyId)) order.push(m.propertyId);
		values.set(m.propertyId, m.value);
	}
	const deduped = order.map((propertyId) => ({ propertyId, value: values.get(propertyId) ?? null }));
	const fileId = manager.fileIdForPath(filePath) ?? (await manager.resolveFileId(filePath));
	const record = manager.record;
	if (!fileId || !record) return false;
	try {
		const result = await record.mutateCells(
			deduped.map((m) => ({ key: { fileId, propertyId: m.propertyId }, value: m.value })),
			() => manager.env.channel.invoke<WorkspaceBatchMutationResult>('set_file_property_values_atomic_cmd', { workspacePath, filePath, filename, mutations: deduped })
		);
		emitDeltas(manager, result.cells ?? [], result.dependentDeltas ?? []);
		return true;
	} catch {
		return false;
	}
}

export async function clearPropertyValue(manager: WorkspaceManager, filePath: string, propertyId: string): Promise<boolean> {
	const workspacePath = manager.workspacePath;
	const fileId = manager.fileIdForPath(filePath);
	const record = manager.record;
	if (!workspacePath || !fileId || !record) return false;
	try {
		const result = await record.mutateCell({ fileId, propertyId }, null, () =>
			manager.env.channel.invoke<WorkspaceMutationResult>('clear_file_property_value_cmd', { workspacePath, filePath, propertyId })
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
				const added = await manager.env.globalTags?.()?.upsertOption?.({ id: crypto.randomUUID(), value: name, color: { kind: 'theme', token: 'gray' } });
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
		manager.setPropertyList([...list, created]);
		if (type === 'tags' || type === 'multi-select') tagsInvalidated(manager);
		return manager.getProperty(created.id);
	} catch (e) {
		manager.setPropertyList(manager.properties.filter((p) => p.id !== propertyId));
		return fail(formulaPersistenceErrorMessage(e, 'Could not create the property.'));
	}
}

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
	try {
		if (property?.type === 'formula' && patch.config?.formula) {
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
			manager.setPropertyList(manager.properties.map((p) => (configs.has(p.id) ? withPatch({ ...p, config: configs.get(p.id) }, p.id === propertyId ? patch : {}) : p)));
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
		manager.setPropertyList(manager.properties.map((p) => (p.id === propertyId ? withPatch(p, patch) : p)));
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
	if (patch.config !== undefined) next.config = patch.config;
	return next;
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
			manager.env.repository.invalidateDerivedForDeltas(deltas);
			emitDeltas(manager, [deltas[0]], deltas.slice(1));
		}
	} catch {
		// The schema change has committed; derived values are rebuilt on their next read.
	}
	if (manager.workspaceId) manager.env.repository.invalidateDerivedForPropertyChange(manager.workspaceId, propertyId);
}
