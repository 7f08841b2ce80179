// The write side of a pane's Workspace: value writes through the shared record, each announced
// to the other panes, and the rating and tags helpers that renames and moves carry along.
import type { PropertyDef, PropertyValue } from '../model/workspace-fields';
import type { WorkspaceBatchMutationResult, WorkspaceFile, WorkspaceMutationResult } from '../model/workspace-types';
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
